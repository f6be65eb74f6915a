/*
 * Finds which of a set of names occur in lines of text, reading each text once however many names
 * there are. The names form a tree of states, and fall-back links lead from a state to its longest
 * proper suffix that is also a state (the Aho-Corasick method). All names are added first, then
 * Finish builds the links and sizes the tables; only then may text be read. Fixed text leaves
 * lasting marks, while counted text can be taken back with an opposite Delta, and Named combines
 * both.
 */
#include "objects/LabelSearch.h"

namespace vo::tidy {

// Returns the name's last state, which serves as its number in Named. Adding a name twice gives
// the same number, and names with a common beginning share its states.
int NameSearch::AddName(std::string_view Name) {
    int State = 0;
    for (char Ch : Name) {
        const auto C = static_cast<unsigned char>(Ch);
        const int Known = Child(State, C);
        if (Known != 0) {
            State = Known;
            continue;
        }
        const int Added = static_cast<int>(FallBack.size());
        FallBack.push_back(0);
        NameEnd.push_back(0);
        Children.emplace_back();
        Children[State].emplace_back(C, Added);
        if (State == 0)
            RootEdges[C] = Added;
        else
            Edges.Add(EdgeTable::KeyOf(State, C), Added);
        State = Added;
    }
    NameEnd[static_cast<std::size_t>(State)] = 1;
    return State;
}

int NameSearch::Child(int State, unsigned char C) const {
    if (State == 0)
        return RootEdges[C];
    return Edges.Find(EdgeTable::KeyOf(State, C));
}

// Falls back to ever shorter suffixes until one can be extended by C; 0 means that not even the
// root can.
int NameSearch::Step(int State, unsigned char C) const {
    for (;;) {
        const int Next = Child(State, C);
        if (Next != 0 || State == 0)
            return Next;
        State = FallBack[State];
    }
}

void NameSearch::Finish() {
    const std::size_t States = FallBack.size();
    if (Children[0].size() == 1)
        OnlyFirst = Children[0][0].first;
    BreadthOrder.assign(1, 0);
    Output.assign(States, 0);
    // The list grows while it is walked, so shorter states come first and the fall-backs that Step
    // follows are already set. Output is the longest name ending at a state: with names "abc" and
    // "b", state "ab" falls back to "b" and takes its Output.
    for (std::size_t k = 0; k < BreadthOrder.size(); ++k) {
        const int State = BreadthOrder[k];
        for (const auto& [C, Next] : Children[State]) {
            FallBack[Next] = State == 0 ? 0 : Step(FallBack[State], C);
            Output[Next] = NameEnd[Next] ? Next : Output[FallBack[Next]];
            BreadthOrder.push_back(Next);
        }
    }
    // Subtree order of the fall-back tree, without recursion.
    std::pmr::vector<std::pmr::vector<int>> Below(States, &Pool);
    // Starts at 1 because the root falls back to itself and would become its own child, so the
    // walk below would never end.
    for (std::size_t State = 1; State < States; ++State)
        Below[FallBack[State]].push_back(static_cast<int>(State));
    Enter.assign(States, 0);
    Leave.assign(States, 0);
    std::vector<std::pair<int, std::size_t>> Path{{0, 0}};
    int Position = 0;
    Enter[0] = Position++;
    while (!Path.empty()) {
        // These references point into Path, so neither is used after emplace_back, which may move
        // the elements.
        auto& [State, NextChild] = Path.back();
        if (NextChild < Below[State].size()) {
            const int Down = Below[State][NextChild++];
            Enter[Down] = Position++;
            Path.emplace_back(Down, 0);
        } else {
            Leave[State] = Position;
            Path.pop_back();
        }
    }
    Fixed.assign(States, 0);
    Counts.assign(States + 1, 0);
}

template <class Visitor> void NameSearch::Read(std::string_view Text, Visitor&& Visit) const {
    int State = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (State == 0 && OnlyFirst >= 0) {
            // At the root only the one first character of all names leads on.
            i = Text.find(static_cast<char>(OnlyFirst), i);
            if (i == std::string_view::npos)
                return;
        }
        const auto C = static_cast<unsigned char>(Text[i]);
        State = State == 0 ? RootEdges[C] : Step(State, C);
        if (State != 0)
            Visit(State);
    }
}

void NameSearch::MarkFixed(std::string_view Text) {
    Read(Text, [this](int State) {
        if (const int Name = Output[State]; Name != 0)
            Fixed[Name] = 1;
    });
}

// A fixed line that reaches a state also contains every name on its chain of
// fall-backs.
void NameSearch::FinishFixed() {
    // Longest states come first, so a mark travels down the whole chain in one pass. Marks set by
    // a later MarkFixed do not spread until this runs again.
    for (auto State = BreadthOrder.rbegin(); State != BreadthOrder.rend(); ++State)
        if (Fixed[*State])
            Fixed[FallBack[*State]] = 1;
}

void NameSearch::Count(std::string_view Text, int Delta) {
    Read(Text, [this, Delta](int State) {
        if (const int Name = Output[State]; Name != 0)
            AddCount(Enter[Name], Delta);
    });
}

void NameSearch::AddCount(int Position, int Delta) {
    // A binary indexed tree, counted from 1: with eight states, position 4 updates entries 5, 6
    // and 8.
    for (std::size_t k = static_cast<std::size_t>(Position) + 1; k < Counts.size(); k += k & -k)
        Counts[k] += Delta;
}

long NameSearch::CountBelow(int Position) const {
    long Sum = 0;
    for (std::size_t k = static_cast<std::size_t>(Position); k > 0; k -= k & -k)
        Sum += Counts[k];
    return Sum;
}

// The positions from Enter up to, but not including, Leave belong to Name and the states ending in
// it, so a hit recorded for a longer name counts for its suffixes too.
bool NameSearch::Named(int Name) const {
    return Fixed[Name] || CountBelow(Leave[Name]) - CountBelow(Enter[Name]) > 0;
}

} // namespace vo::tidy
