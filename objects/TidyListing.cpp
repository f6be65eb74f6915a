// The tidy step: rebuilds IF / ELSE / ENDIF blocks and labels from the jumps
// of a raw object listing, then lays the listing out.
//
// The passes are defined on the text of the lines and find the lines they need
// by scanning the list. Read that way, every jump costs a scan of the whole
// listing. Here the first three passes work on a linked list of lines that
// keeps an index from a line's first four characters (and from the whole text
// of label lines) to the lines that have it, in list order; the label pass
// finds label names with one multi-name search over the listing; and the
// last passes plan the laid-out lines in one sweep and write them as one
// text. Line texts live in a listing store, not in strings of their own.
// The results are the same as those of the plain scans, line for line.
#include "objects/TidyListing.h"

#include "objects/ListingStore.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vo {

namespace {

// ---------------------------------------------------------------------------
// Text rules of the tidy passes. Characters count from 1 in their wording;
// here they are 0-based. Tests are exact; replacements ignore letter case.

constexpr std::string_view NoText{};

// The text of a line: from its seventh character on.
std::string_view TextOf(std::string_view Line) {
    return Line.size() > 6 ? Line.substr(6) : NoText;
}

bool BeginsWith(std::string_view X, std::string_view Y) {
    return X.starts_with(Y);
}

// An empty Y is found nowhere, as in an empty line nothing is found.
bool Contains(std::string_view X, std::string_view Y) {
    return !Y.empty() && X.find(Y) != std::string_view::npos;
}

std::string_view FirstFour(std::string_view Line) {
    return Line.substr(0, 4);
}

// Letter case is folded for ASCII letters only, as in the C locale.
constexpr char Folded(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool SameFolded(std::string_view X, std::string_view Y) {
    for (std::size_t k = 0; k < Y.size(); ++k)
        if (Folded(X[k]) != Folded(Y[k]))
            return false;
    return true;
}

// Where From first occurs in Line at or after Start without regard to letter
// case; npos when it does not.
std::size_t FindFolded(std::string_view Line, std::string_view From, std::size_t Start) {
    if (From.size() > Line.size())
        return std::string_view::npos;
    const std::size_t Last = Line.size() - From.size();
    const char Lead = Folded(From[0]);
    // Only the two cases of a letter differ in the bit 0x20 alone; any other
    // character folds to nothing but itself.
    const char Fold = Lead >= 'a' && Lead <= 'z' ? 0x20 : 0;
    for (std::size_t i = Start; i <= Last; ++i)
        if (static_cast<char>(Line[i] | Fold) == Lead && SameFolded(Line.substr(i), From))
            return i;
    return std::string_view::npos;
}

// Every occurrence of From, found left to right without overlap and without
// regard to letter case, replaced by To.
void ReplaceAll(std::string& Line, std::string_view From, std::string_view To) {
    if (From.empty() || Line.size() < From.size())
        return;
    for (std::size_t Found = FindFolded(Line, From, 0); Found != std::string_view::npos;
         Found = FindFolded(Line, From, Found + To.size()))
        Line.replace(Found, From.size(), To);
}

// The label text of a line: with n its length and p the position of its
// first "GOTO" (from 1), the last n - p - 6 characters. For a line that ends
// in a jump these are the target's digits.
std::string LabelText(std::string_view Line) {
    const std::size_t Found = Line.find("GOTO");
    const std::size_t Skip = Found == std::string_view::npos ? 6 : Found + 7;
    return Line.size() > Skip ? std::string(Line.substr(Skip)) : std::string();
}

// Whether the first Count characters of Line hold the letter Lower in either
// case.
bool HoldsLetter(std::string_view Line, std::size_t Count, char Lower) {
    for (std::size_t i = 0; i < Count; ++i)
        if (static_cast<char>(Line[i] | 0x20) == Lower)
            return true;
    return false;
}

// Whether Line ends in "GOTO 0x" and then L, the first "GOTO" standing there.
bool EndsInJumpTo(std::string_view Line, std::size_t Found, std::string_view L) {
    return Found != std::string_view::npos && Found + 7 + L.size() == Line.size() &&
           Line[Found + 4] == ' ' && Line[Found + 5] == '0' &&
           static_cast<char>(Line[Found + 6] | 0x20) == 'x';
}

// Takes " GOTO 0x" + L away wherever it occurs, L being the label text of
// Line. When the line ends in that jump and no "g" of another "goto" stands
// before it, the end is the one place.
void DropJump(std::string& Line, const std::string& L) {
    const std::size_t Found = Line.find("GOTO");
    if (EndsInJumpTo(Line, Found, L) && Found >= 1 && Line[Found - 1] == ' ' &&
        !HoldsLetter(Line, Found - 1, 'g')) {
        Line.resize(Found - 1);
        return;
    }
    ReplaceAll(Line, " GOTO 0x" + L, "");
}

// Writes "Label" + L for every "0x" + L, L being the label text of Line. When
// the line ends in a jump to L and no "x" stands before it, the jump is the
// one place.
void NameJumpTarget(std::string& Line, const std::string& L) {
    const std::size_t Found = Line.find("GOTO");
    if (EndsInJumpTo(Line, Found, L) && !HoldsLetter(Line, Found + 6, 'x')) {
        Line.replace(Found + 5, 2, "Label");
        return;
    }
    ReplaceAll(Line, "0x" + L, "Label" + L);
}

// The first four characters of a line (or the whole of a shorter one) packed
// into one number with their count above them, so that equal keys mean equal
// texts.
using LeadKey = std::uint64_t;
LeadKey KeyOf(std::string_view Lead) {
    if (Lead.size() == 4) {
        std::uint32_t Four = 0;
        std::memcpy(&Four, Lead.data(), 4);
        return (LeadKey{4} << 32) | Four;
    }
    LeadKey Key = Lead.size();
    for (char C : Lead)
        Key = (Key << 8) | static_cast<unsigned char>(C);
    return Key;
}

// The lines of each lead among the lines a listing began with: a range of
// places in one array, found through an open-addressing table.
class LeadGroups {
  public:
    struct Group {
        LeadKey Lead;
        int Begin = 0; // the group's places in the array
        int End = 0;
    };

    explicit LeadGroups(std::size_t MostLeads) {
        std::size_t Size = 16;
        while (Size < 2 * MostLeads)
            Size *= 2;
        Table.assign(Size, Unused);
        Mask = Size - 1;
        Groups.reserve(MostLeads);
    }

    // The number of Lead's group, made when it is new.
    int Add(LeadKey Lead) {
        std::size_t At = Hash(Lead) & Mask;
        for (; Table[At] != Unused; At = (At + 1) & Mask)
            if (Groups[static_cast<std::size_t>(Table[At])].Lead == Lead)
                return Table[At];
        Table[At] = static_cast<int>(Groups.size());
        Groups.push_back({Lead});
        return Table[At];
    }

    const Group* Find(LeadKey Lead) const {
        for (std::size_t At = Hash(Lead) & Mask; Table[At] != Unused; At = (At + 1) & Mask)
            if (Groups[static_cast<std::size_t>(Table[At])].Lead == Lead)
                return &Groups[static_cast<std::size_t>(Table[At])];
        return nullptr;
    }

    std::vector<Group>& All() { return Groups; }

  private:
    static constexpr int Unused = -1;
    static std::size_t Hash(LeadKey Lead) {
        return static_cast<std::size_t>((Lead * 0x9E3779B97F4A7C15ULL) >> 29);
    }

    std::vector<int> Table;
    std::size_t Mask = 0;
    std::vector<Group> Groups;
};

// ---------------------------------------------------------------------------
// The listing as a linked list of lines, indexed for the searches of passes
// 1 to 3: the lines with a given first four characters, and the label lines
// with a given text, each in list order. Every line carries an order tag that
// grows along the list; insertions make room by re-spacing the tags of a
// small neighbourhood, so comparing two lines' places costs one comparison.
//
// Most lines keep their first four characters through passes 1 to 3, so the
// lead index is in two parts: an array of the lines the list began with,
// grouped by lead and in list order within a group, from which a line retires
// when its lead changes; and, for each lead, the lines inserted since and the
// retired lines under their new lead.

class IndexedListing {
  public:
    static constexpr int End = -1;

    // Takes the lines of Store; Finish puts them back in their new order.
    explicit IndexedListing(ListingStore& Store);

    int First() const { return Head; }
    int Next(int At) const { return Nodes[At].Next; }
    int Previous(int At) const { return At == End ? Tail : Nodes[At].Previous; }
    // Valid until the next change to the listing.
    std::string_view Line(int At) const { return Store.View(Nodes[At].Text); }

    void Replace(int At, std::string_view Text);
    // Changes the text of line At by Change(std::string&) on a copy of it.
    template <class Changer> void Edit(int At, Changer&& Change);
    // Inserts a line before line At, or after the last line for End.
    int InsertBefore(int At, std::string_view Text);

    // The first line after line After (or from the start for End) whose first
    // four characters equal Lead; End when there is none.
    int FirstLeadAfter(int After, std::string_view Lead);
    // The first line after line After that is exactly Label, a line beginning
    // "LABEL "; End when there is none.
    int FirstLabelAfter(int After, const std::string& Label) const;

    void Finish();

  private:
    struct Node {
        ListingStore::Span Text;
        int Previous;
        int Next;
        std::uint64_t Order;
        int Slot; // its place in the array of first lines, or NoSlot
    };
    static constexpr int NoSlot = -1;

    // Lines in list order, compared by their order tags; an order tag alone
    // stands for a place between lines.
    struct OrderTag {
        std::uint64_t Order;
    };
    struct InListOrder {
        using is_transparent = void;
        const std::vector<Node>* Nodes;
        std::uint64_t Of(int At) const { return (*Nodes)[At].Order; }
        static std::uint64_t Of(OrderTag Tag) { return Tag.Order; }
        template <class A, class B> bool operator()(const A& X, const B& Y) const {
            return Of(X) < Of(Y);
        }
    };
    using Places = std::pmr::set<int, InListOrder>;

    // The lines that share a lead, or a label text. Most such sets hold a
    // line or two: up to Few lines are kept as they come, more in a set.
    class Group {
      public:
        void Insert(int At, IndexedListing& List);
        void Erase(int At);
        // The first line after the place Order; End when there is none.
        int FirstAfter(std::uint64_t Order, const IndexedListing& List) const;

      private:
        static constexpr int Few = 4;
        std::array<int, Few> Lines{};
        int Count = 0;
        Places* Many = nullptr; // once it has held more than Few lines
    };

    static bool IsLabelLine(std::string_view Text) { return BeginsWith(Text, "LABEL "); }
    void Retire(int At, LeadKey Lead);
    int LiveSlot(int Slot);
    std::uint64_t OrderBetween(int Before, int After);
    void Respace(int Around);

    static constexpr std::uint64_t OrderLimit = std::uint64_t{1} << 62;

    ListingStore& Store;
    std::string Scratch; // a line being changed
    std::vector<Node> Nodes;
    int Head = End;
    int Tail = End;
    std::vector<int> FirstLines; // the lines the list began with, by lead groups
    LeadGroups FirstLeads;       // the leads they began with
    std::vector<int> SkipTo;     // from a retired slot towards the next live one, once one is
    // The nodes of the tables below come from one pool, freed all at once.
    std::pmr::monotonic_buffer_resource Pool;
    std::pmr::unordered_map<LeadKey, Group> Later{&Pool}; // by lead
    std::pmr::unordered_map<std::string, Group> LabelLines{&Pool};
};

IndexedListing::IndexedListing(ListingStore& Store)
    : Store(Store), FirstLeads(Store.Lines().size()) {
    const std::vector<ListingStore::Span>& Lines = Store.Lines();
    const std::size_t Count = Lines.size();
    Nodes.reserve(Count + Count / 2 + 16);
    const std::uint64_t Step = OrderLimit / (Count + 1);
    // Each line's node and lead group, the groups' places, then the lines in
    // their places.
    std::vector<int> GroupOf(Count);
    std::vector<LeadGroups::Group>& Groups = FirstLeads.All();
    for (std::size_t k = 0; k < Count; ++k) {
        const int At = static_cast<int>(k);
        const std::string_view Text = Store.View(Lines[k]);
        Nodes.push_back({Lines[k], At - 1, k + 1 < Count ? At + 1 : End, Step * (k + 1), NoSlot});
        if (IsLabelLine(Text))
            LabelLines[std::string(Text)].Insert(At, *this);
        const int Group = FirstLeads.Add(KeyOf(FirstFour(Text)));
        GroupOf[k] = Group;
        ++Groups[static_cast<std::size_t>(Group)].End;
    }
    if (Count > 0) {
        Head = 0;
        Tail = static_cast<int>(Count) - 1;
    }
    int Place = 0;
    for (LeadGroups::Group& Group : Groups) {
        Group.Begin = Place;
        Place += Group.End;
        Group.End = Group.Begin;
    }
    FirstLines.resize(Count);
    for (std::size_t k = 0; k < Count; ++k) {
        const int Slot = Groups[static_cast<std::size_t>(GroupOf[k])].End++;
        FirstLines[static_cast<std::size_t>(Slot)] = static_cast<int>(k);
        Nodes[k].Slot = Slot;
    }
}

// The first live slot at or after Slot; retired slots point onwards.
int IndexedListing::LiveSlot(int Slot) {
    if (SkipTo.empty())
        return Slot; // none has retired
    int Live = Slot;
    while (SkipTo[Live] != Live)
        Live = SkipTo[Live];
    while (SkipTo[Slot] != Live) {
        const int Onward = SkipTo[Slot];
        SkipTo[Slot] = Live;
        Slot = Onward;
    }
    return Live;
}

// Takes a line out of the lead index under its lead Lead, before that changes.
void IndexedListing::Retire(int At, LeadKey Lead) {
    Node& Line = Nodes[At];
    if (Line.Slot != NoSlot) {
        if (SkipTo.empty()) {
            SkipTo.resize(FirstLines.size() + 1);
            for (std::size_t Slot = 0; Slot < SkipTo.size(); ++Slot)
                SkipTo[Slot] = static_cast<int>(Slot);
        }
        SkipTo[Line.Slot] = Line.Slot + 1;
        Line.Slot = NoSlot;
    } else {
        Later.find(Lead)->second.Erase(At);
    }
}

void IndexedListing::Replace(int At, std::string_view Text) {
    Edit(At, [Text](std::string& Line) { Line.assign(Text); });
}

template <class Changer> void IndexedListing::Edit(int At, Changer&& Change) {
    Scratch.assign(Line(At));
    if (IsLabelLine(Scratch))
        LabelLines.find(Scratch)->second.Erase(At);
    const LeadKey Before = KeyOf(FirstFour(Scratch));
    Change(Scratch);
    Node& Changed = Nodes[At];
    Changed.Text = Store.Store(Changed.Text, Scratch);
    const LeadKey Lead = KeyOf(FirstFour(Scratch));
    if (Lead != Before) {
        Retire(At, Before);
        Later[Lead].Insert(At, *this);
    }
    if (IsLabelLine(Scratch))
        LabelLines[Scratch].Insert(At, *this);
}

int IndexedListing::InsertBefore(int At, std::string_view Text) {
    const int Before = Previous(At);
    const std::uint64_t Order = OrderBetween(Before, At);
    const int Added = static_cast<int>(Nodes.size());
    Nodes.push_back({Store.Add(Text), Before, At, Order, NoSlot});
    (Before == End ? Head : Nodes[Before].Next) = Added;
    (At == End ? Tail : Nodes[At].Previous) = Added;
    Later[KeyOf(FirstFour(Text))].Insert(Added, *this);
    if (IsLabelLine(Text))
        LabelLines[std::string(Text)].Insert(Added, *this);
    return Added;
}

void IndexedListing::Group::Insert(int At, IndexedListing& List) {
    if (Many == nullptr && Count < Few) {
        Lines[static_cast<std::size_t>(Count++)] = At;
        return;
    }
    if (Many == nullptr) {
        Many = std::pmr::polymorphic_allocator<Places>(&List.Pool)
                   .new_object<Places>(InListOrder{&List.Nodes});
        Many->insert(Lines.begin(), Lines.begin() + Count);
    }
    Many->insert(At);
}

void IndexedListing::Group::Erase(int At) {
    if (Many != nullptr) {
        Many->erase(At);
        return;
    }
    for (int k = 0; k < Count; ++k) {
        if (Lines[static_cast<std::size_t>(k)] == At) {
            Lines[static_cast<std::size_t>(k)] = Lines[static_cast<std::size_t>(--Count)];
            return;
        }
    }
}

int IndexedListing::Group::FirstAfter(std::uint64_t Order, const IndexedListing& List) const {
    if (Many != nullptr) {
        const auto Found = Many->upper_bound(OrderTag{Order});
        return Found == Many->end() ? End : *Found;
    }
    int Found = End;
    for (int k = 0; k < Count; ++k) {
        const int At = Lines[static_cast<std::size_t>(k)];
        const std::uint64_t Tag = List.Nodes[At].Order;
        if (Tag > Order && (Found == End || Tag < List.Nodes[Found].Order))
            Found = At;
    }
    return Found;
}

int IndexedListing::FirstLeadAfter(int After, std::string_view Lead) {
    if (Lead.size() > 4)
        return End; // no line's first four characters are that long
    const LeadKey Key = KeyOf(Lead);
    const std::uint64_t From = After == End ? 0 : Nodes[After].Order;
    int Found = End;
    // Among the first lines: the first place of the group past From, then the
    // first live one.
    if (const LeadGroups::Group* Group = FirstLeads.Find(Key)) {
        const auto Begin = FirstLines.begin() + Group->Begin;
        const auto Past = std::partition_point(Begin, FirstLines.begin() + Group->End,
                                               [&](int At) { return Nodes[At].Order <= From; });
        const int Slot = LiveSlot(static_cast<int>(Past - FirstLines.begin()));
        if (Slot < Group->End)
            Found = FirstLines[static_cast<std::size_t>(Slot)];
    }
    // Among the lines inserted or re-led since.
    if (const auto Since = Later.find(Key); Since != Later.end()) {
        const int Inserted = Since->second.FirstAfter(From, *this);
        if (Inserted != End && (Found == End || Nodes[Inserted].Order < Nodes[Found].Order))
            Found = Inserted;
    }
    return Found;
}

int IndexedListing::FirstLabelAfter(int After, const std::string& Label) const {
    const auto Set = LabelLines.find(Label);
    return Set == LabelLines.end()
               ? End
               : Set->second.FirstAfter(After == End ? 0 : Nodes[After].Order, *this);
}

// An order tag strictly between those of two neighbouring lines.
std::uint64_t IndexedListing::OrderBetween(int Before, int After) {
    for (;;) {
        const std::uint64_t Low = Before == End ? 0 : Nodes[Before].Order;
        const std::uint64_t High = After == End ? OrderLimit : Nodes[After].Order;
        if (High - Low >= 2)
            return Low + (High - Low) / 2;
        Respace(Before == End ? After : Before);
    }
}

// Spreads the tags of the smallest aligned tag range around a line that is
// sparse enough evenly over that range. A range of 2^Bits tags may hold up to
// (4/3)^Bits lines, so crowded places are re-spaced rarely and a little at a
// time, and the new spacing always leaves room for one more line.
void IndexedListing::Respace(int Around) {
    double Room = 1;
    for (int Bits = 1; Bits <= 62; ++Bits) {
        Room *= 4.0 / 3.0;
        const std::uint64_t Size = std::uint64_t{1} << Bits;
        const std::uint64_t Low = Nodes[Around].Order & ~(Size - 1);
        int From = Around;
        while (Nodes[From].Previous != End && Nodes[Nodes[From].Previous].Order >= Low)
            From = Nodes[From].Previous;
        std::uint64_t Count = 0;
        for (int At = From; At != End && Nodes[At].Order - Low < Size; At = Nodes[At].Next)
            ++Count;
        if (Bits < 62 && static_cast<double>(Count + 1) > Room)
            continue;
        const std::uint64_t Step = Size / (Count + 1);
        std::uint64_t Order = Low;
        for (int At = From; Count > 0; At = Nodes[At].Next, --Count) {
            Order += Step; // never 0, which stands for the start of the list
            Nodes[At].Order = Order;
        }
        return;
    }
}

void IndexedListing::Finish() {
    std::vector<ListingStore::Span>& Lines = Store.Lines();
    Lines.clear();
    Lines.reserve(Nodes.size());
    for (int At = Head; At != End; At = Nodes[At].Next)
        Lines.push_back(Nodes[At].Text);
}

// ---------------------------------------------------------------------------
// Passes 1 to 3.

// Turns conditional line At into the head of a block and puts the line that
// ends the block before the first later line that begins with the target's
// digits, or at the end of the listing. Condition(Head) first states the
// condition the block runs under.
template <class Inverter> void CloseIfBlock(IndexedListing& List, int At, Inverter&& Condition) {
    std::string L;
    List.Edit(At, [&L, &Condition](std::string& Head) {
        Condition(Head);
        L = LabelText(Head);
        DropJump(Head, L);
    });
    List.InsertBefore(List.FirstLeadAfter(At, L), L + ": ENDIF");
}

// Pass 1: each conditional jump opens an IF block with the inverted condition;
// the two lines of a hit test become one condition.
void OpenIfBlocks(IndexedListing& List) {
    for (int At = List.First(); At != IndexedListing::End; At = List.Next(At)) {
        // Only a line that begins "IF " can open a block; look for a jump
        // only there.
        const std::string_view Text = TextOf(List.Line(At));
        const bool Jumps = BeginsWith(Text, "IF ") && Contains(List.Line(At), "GOTO");
        if (Jumps && BeginsWith(Text, "IF NOT")) {
            CloseIfBlock(List, At, [](std::string& Line) { ReplaceAll(Line, " NOT", ""); });
        } else if (Jumps) {
            CloseIfBlock(List, At, [](std::string& Line) { ReplaceAll(Line, "IF ", "IF NOT "); });
        }
        const int Before = List.Previous(At);
        if (Before != IndexedListing::End && TextOf(List.Line(Before)) == "IF HITBY" &&
            BeginsWith(TextOf(List.Line(At)), "IF CONTENTS")) {
            List.Edit(At, [](std::string& Line) { ReplaceAll(Line, "CONTENTS", "HITBY"); });
            List.Replace(Before, NoText);
        }
    }
}

// Pass 2: every jump names a label, and the label line goes before the first
// line that begins with the target's digits (once for each target).
void PlaceLabels(IndexedListing& List) {
    for (int At = List.First(); At != IndexedListing::End; At = List.Next(At)) {
        if (!Contains(List.Line(At), "GOTO"))
            continue;
        const std::string L = LabelText(List.Line(At));
        List.Edit(At, [&L](std::string& Line) { NameJumpTarget(Line, L); });
        const int Target = List.FirstLeadAfter(IndexedListing::End, L);
        std::string Label = "LABEL Label" + L;
        const int Before = List.Previous(Target);
        if (Target == List.First() || List.Line(Before) != Label)
            List.InsertBefore(Target, std::move(Label));
    }
}

// Pass 3: a jump forward that ends an IF block jumps over an else-part; its
// ENDIF line becomes ELSE and the else-part ends before the label line.
void OpenElseParts(IndexedListing& List) {
    for (int At = List.First(); At != IndexedListing::End; At = List.Next(At)) {
        const int After = List.Next(At);
        if (!BeginsWith(TextOf(List.Line(At)), "GOTO") || After == IndexedListing::End ||
            !BeginsWith(TextOf(List.Line(After)), "ENDIF"))
            continue;
        const std::string_view Jump = List.Line(At);
        const std::string Label =
            "LABEL " + std::string(Jump.size() > 11 ? Jump.substr(11) : NoText);
        if (List.FirstLabelAfter(At, Label) == IndexedListing::End)
            continue; // a jump back stays in its block
        List.Replace(At, NoText);
        List.Replace(After, std::string(FirstFour(List.Line(After))) + ": ELSE");
        const int Target = List.FirstLabelAfter(At, Label);
        if (Target != IndexedListing::End)
            List.InsertBefore(Target, "ENDIF");
    }
}

// ---------------------------------------------------------------------------
// Finding label names in the listing: one automaton over all the names of the
// label lines (Aho-Corasick). A name occurs in a line when some state reached
// while reading the line has the name's state on its chain of fall-backs; the
// fall-back links form a tree, so "some line names N" becomes "some state in
// the subtree of N's state was reached". Lines that never change mark their
// states once; label lines and UNKNOWN COMMAND lines, which the label pass
// changes as it goes, keep counts in a Fenwick tree over the subtree order.
// A state stands in for every name that ends where it does, so each state
// reached is recorded as the longest name that ends there, if any.

// The edges of the name automaton below its root: from a state on a
// character to the next state, in an open-addressing table kept at most half
// full.
class EdgeTable {
  public:
    static std::uint64_t KeyOf(int State, unsigned char C) {
        return (static_cast<std::uint64_t>(State) << 8) | C;
    }

    int Find(std::uint64_t Key) const {
        for (std::size_t At = Hash(Key) & Mask;; At = (At + 1) & Mask) {
            if (Slots[At].Key == Key)
                return Slots[At].Next;
            if (Slots[At].Key == Unused)
                return 0;
        }
    }

    void Add(std::uint64_t Key, int Next) {
        if (2 * (Count + 1) > Slots.size())
            Grow();
        Put(Key, Next);
        ++Count;
    }

  private:
    static constexpr std::uint64_t Unused = ~std::uint64_t{0};
    struct Slot {
        std::uint64_t Key = Unused;
        int Next = 0;
    };
    static std::size_t Hash(std::uint64_t Key) {
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ULL) >> 24);
    }
    void Put(std::uint64_t Key, int Next) {
        std::size_t At = Hash(Key) & Mask;
        while (Slots[At].Key != Unused)
            At = (At + 1) & Mask;
        Slots[At] = {Key, Next};
    }
    void Grow() {
        std::vector<Slot> Old = std::move(Slots);
        Slots.assign(Old.empty() ? 64 : 2 * Old.size(), Slot{});
        Mask = Slots.size() - 1;
        for (const Slot& Edge : Old)
            if (Edge.Key != Unused)
                Put(Edge.Key, Edge.Next);
    }

    std::vector<Slot> Slots = std::vector<Slot>(64);
    std::size_t Mask = 63;
    std::size_t Count = 0;
};

class NameSearch {
  public:
    // States are made for every name before Finish.
    int AddName(std::string_view Name);
    void Finish();

    // Calls Visit with the state reached after each character of Text, but
    // for the root, which stands for no name.
    template <class Visitor> void Read(std::string_view Text, Visitor&& Visit) const;

    void MarkFixed(std::string_view Text);
    void FinishFixed();
    void Count(std::string_view Text, int Delta);
    // Whether some fixed line or some counted line contains the name whose
    // state is Name.
    bool Named(int Name) const;

  private:
    int Child(int State, unsigned char C) const;
    int Step(int State, unsigned char C) const;
    void AddCount(int Position, int Delta);
    long CountBelow(int Position) const;

    // The small per-state tables come from one pool, freed all at once.
    std::pmr::monotonic_buffer_resource Pool;
    std::vector<int> FallBack{0};
    std::pmr::vector<std::pmr::vector<std::pair<unsigned char, int>>> Children{1, &Pool};
    EdgeTable Edges;
    std::vector<int> RootEdges = std::vector<int>(256, 0);
    int OnlyFirst = -1; // the first character of every name, when they share one
    std::vector<int> BreadthOrder;
    std::vector<char> NameEnd = std::vector<char>(1, 0); // a name ends at this state
    std::vector<int> Output;                             // the longest name ending at a state, or 0
    std::vector<int> Enter;                              // position of a state in the subtree order
    std::vector<int> Leave; // one past the last position of its subtree
    std::vector<char> Fixed;
    std::vector<long> Counts;
};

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
    for (std::size_t State = 1; State < States; ++State)
        Below[FallBack[State]].push_back(static_cast<int>(State));
    Enter.assign(States, 0);
    Leave.assign(States, 0);
    std::vector<std::pair<int, std::size_t>> Path{{0, 0}};
    int Position = 0;
    Enter[0] = Position++;
    while (!Path.empty()) {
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
    for (std::size_t k = static_cast<std::size_t>(Position) + 1; k < Counts.size(); k += k & -k)
        Counts[k] += Delta;
}

long NameSearch::CountBelow(int Position) const {
    long Sum = 0;
    for (std::size_t k = static_cast<std::size_t>(Position); k > 0; k -= k & -k)
        Sum += Counts[k];
    return Sum;
}

bool NameSearch::Named(int Name) const {
    return Fixed[Name] || CountBelow(Leave[Name]) - CountBelow(Enter[Name]) > 0;
}

// ---------------------------------------------------------------------------
// Passes 4 to 8.

using Span = ListingStore::Span;

// Pass 4: statement lines and the ENDIF and ELSE lines of passes 1 and 3 lose
// their offset prefix.
void StripPrefixes(ListingStore& Store) {
    for (Span& Line : Store.Lines()) {
        if (Line.Size > 4 && Store.View(Line)[4] == ':') {
            const std::size_t Cut = std::min<std::size_t>(6, Line.Size);
            Line.Begin += Cut;
            Line.Size -= Cut;
        }
    }
}

constexpr std::string_view Unknown = "UNKNOWN COMMAND";

// What pass 5 does to a listing: the lines it empties, and the label lines it
// keeps under a new text.
struct LabelVerdicts {
    std::vector<std::size_t> Emptied;
    std::vector<std::pair<std::size_t, std::string>> Renamed;
};

// Pass 5, judged: a label line stays only while some other line names its
// label; UNKNOWN COMMAND lines go. Lines are taken in order, and each label
// line is judged against the list as it stands at its turn. Only reads the
// store.
LabelVerdicts JudgeLabels(const ListingStore& Store) {
    const std::vector<Span>& Lines = Store.Lines();
    const auto Text = [&Store, &Lines](std::size_t i) { return Store.View(Lines[i]); };
    LabelVerdicts Verdicts;
    std::vector<std::size_t> LabelAt;
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (BeginsWith(Text(i), "LABEL"))
            LabelAt.push_back(i);
    if (LabelAt.empty()) {
        for (std::size_t i = 0; i < Lines.size(); ++i)
            if (Text(i) == Unknown)
                Verdicts.Emptied.push_back(i);
        return Verdicts;
    }
    NameSearch Names;
    std::vector<int> NameOf(LabelAt.size(), 0);
    for (std::size_t k = 0; k < LabelAt.size(); ++k) {
        const std::string_view Name = TextOf(Text(LabelAt[k]));
        if (!Name.empty())
            NameOf[k] = Names.AddName(Name);
    }
    Names.Finish();
    std::size_t Next = 0;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (Next < LabelAt.size() && LabelAt[Next] == i) {
            Names.Count(Text(i), 1);
            ++Next;
        } else if (Text(i) == Unknown) {
            Names.Count(Text(i), 1);
        } else {
            Names.MarkFixed(Text(i));
        }
    }
    Names.FinishFixed();
    Next = 0;
    std::string Kept;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (Next < LabelAt.size() && LabelAt[Next] == i) {
            // A label line kept reads "LABEL " and its name, whatever stood
            // between; it is never an UNKNOWN COMMAND line.
            const int Name = NameOf[Next++];
            Kept.assign("LABEL ").append(TextOf(Text(i)));
            Names.Count(Text(i), -1);
            if (Name != 0 && Names.Named(Name)) {
                Names.Count(Kept, 1);
                if (Kept != Text(i))
                    Verdicts.Renamed.emplace_back(i, Kept);
            } else {
                Verdicts.Emptied.push_back(i);
            }
        } else if (Text(i) == Unknown) {
            Names.Count(Text(i), -1);
            Verdicts.Emptied.push_back(i);
        }
    }
    return Verdicts;
}

void ApplyVerdicts(ListingStore& Store, const LabelVerdicts& Verdicts) {
    std::vector<Span>& Lines = Store.Lines();
    for (const std::size_t i : Verdicts.Emptied)
        Lines[i].Size = 0;
    for (const auto& [i, Text] : Verdicts.Renamed)
        Lines[i] = Store.Store(Lines[i], Text);
}

bool StartsSection(std::string_view Line) {
    return BeginsWith(Line, "DEFINE") || BeginsWith(Line, "LABEL");
}

// The words of a line that pass 8 looks for, found in one sweep: "ENDIF" and
// "IF " from the places of "IF", and "ELSE".
struct BlockWords {
    bool EndIf = false;
    bool OpensIf = false;
    bool Else = false;
};

BlockWords FindBlockWords(std::string_view Line) {
    BlockWords Words;
    const std::size_t Size = Line.size();
    for (std::size_t At = 0; At + 1 < Size; ++At) {
        if (Line[At] == 'I' && Line[At + 1] == 'F') {
            Words.OpensIf = Words.OpensIf || (At + 2 < Size && Line[At + 2] == ' ');
            Words.EndIf = Words.EndIf || (At >= 3 && Line[At - 3] == 'E' && Line[At - 2] == 'N' &&
                                          Line[At - 1] == 'D');
        } else if (Line[At] == 'E' && At + 3 < Size && Line[At + 1] == 'L' && Line[At + 2] == 'S' &&
                   Line[At + 3] == 'E') {
            Words.Else = true;
        }
    }
    return Words;
}

// A line of the laid-out listing: a line of the store or one of the lines
// pass 7 and 8 add, and the spaces in front.
struct PlacedLine {
    static constexpr std::uint32_t AddedEndIf = ~std::uint32_t{0};
    static constexpr std::uint32_t AddedEmpty = AddedEndIf - 1;
    // Line numbers and indents stay below this.
    static constexpr std::size_t Most = std::size_t{1} << 30;
    std::uint32_t Line;
    std::uint32_t Spaces;
};

constexpr std::string_view EndIf = "ENDIF";

// Pass 8, one line at a time: headings and labels at the margin after an
// empty line, statements indented by two spaces and two more for each open
// block.
class Indenter {
  public:
    explicit Indenter(std::vector<PlacedLine>& Out) : Out(Out) {}

    // Takes line number Number, or an added line, whose text is Line.
    void Take(std::uint32_t Number, std::string_view Line) {
        std::size_t Spaces = 0;
        if (StartsSection(Line) || BeginsWith(Line, "NAME") || BeginsWith(Line, "Author") ||
            BeginsWith(Line, "-")) {
            Width = 2;
        } else {
            const BlockWords Words = FindBlockWords(Line);
            if (Words.EndIf)
                Width -= 2;
            if (Width > 0)
                Spaces = static_cast<std::size_t>(Words.Else ? Width - 2 : Width);
            if (Words.OpensIf)
                Width += 2;
        }
        // Spaces put in front never make a line start a section.
        if (Spaces == 0 && StartsSection(Line))
            Out.push_back({PlacedLine::AddedEmpty, 0});
        Out.push_back({Number, static_cast<std::uint32_t>(Spaces)});
    }

  private:
    std::vector<PlacedLine>& Out;
    long Width = 2;
};

// The placed lines as text, every line ended by a line feed; where each line
// stands in Spans too, when asked for.
std::string WritePlaced(const ListingStore& Store, const std::vector<PlacedLine>& Placed,
                        std::vector<Span>* Spans) {
    const auto TextOfPlaced = [&Store](const PlacedLine& Line) {
        return Line.Line == PlacedLine::AddedEndIf   ? EndIf
               : Line.Line == PlacedLine::AddedEmpty ? NoText
                                                     : Store.Line(Line.Line);
    };
    std::size_t Size = 0;
    for (const PlacedLine& Line : Placed)
        Size += Line.Spaces + TextOfPlaced(Line).size() + 1;
    std::string Text(Size, '\n'); // every line feed in place already
    if (Spans != nullptr)
        Spans->resize(Placed.size());
    std::size_t Begin = 0;
    for (std::size_t k = 0; k < Placed.size(); ++k) {
        const std::string_view Line = TextOfPlaced(Placed[k]);
        std::fill_n(Text.data() + Begin, Placed[k].Spaces, ' ');
        std::copy(Line.begin(), Line.end(), Text.data() + Begin + Placed[k].Spaces);
        const std::size_t Length = Placed[k].Spaces + Line.size();
        if (Spans != nullptr)
            (*Spans)[k] = {Begin, Length};
        Begin += Length + 1;
    }
    return Text;
}

// Passes 6, 7 and 8 in one sweep. Pass 6 drops the empty lines; pass 7 drops
// ENDIF lines with no block open and closes every block still open before
// each DEFINE, label and separator line and before the last line; pass 8
// lays out each line that comes through.
std::vector<PlacedLine> BalanceAndIndent(const ListingStore& Store) {
    const std::vector<Span>& Lines = Store.Lines();
    if (Lines.size() >= PlacedLine::Most)
        throw std::length_error("The listing has too many lines to tidy");
    std::size_t Last = Lines.size();
    for (std::size_t i = Lines.size(); i > 0 && Last == Lines.size(); --i)
        if (Lines[i - 1].Size != 0)
            Last = i - 1;
    std::vector<PlacedLine> Placed;
    Placed.reserve(Lines.size() + Lines.size() / 2);
    Indenter Indent(Placed);
    std::size_t Depth = 0;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const std::string_view Line = Store.View(Lines[i]);
        if (Line.empty())
            continue;
        if (Line == "DEFINE TYPE")
            Depth = 0;
        if (BeginsWith(Line, "IF "))
            ++Depth;
        if (BeginsWith(Line, "ENDIF")) {
            if (Depth == 0)
                continue;
            --Depth;
        }
        if (StartsSection(Line) || BeginsWith(Line, "-") || i == Last) {
            for (; Depth > 0; --Depth)
                Indent.Take(PlacedLine::AddedEndIf, EndIf);
        }
        Indent.Take(static_cast<std::uint32_t>(i), Line);
    }
    return Placed;
}

void RebuildBlocks(ListingStore& Store) {
    IndexedListing List(Store);
    OpenIfBlocks(List);
    PlaceLabels(List);
    OpenElseParts(List);
    List.Finish();
}

// Passes 4 to 8, up to the placing of the lines.
std::vector<PlacedLine> PlaceLines(ListingStore& Store) {
    StripPrefixes(Store);
    ApplyVerdicts(Store, JudgeLabels(Store));
    return BalanceAndIndent(Store);
}

void LayOutListing(ListingStore& Store) {
    const std::vector<PlacedLine> Placed = PlaceLines(Store);
    std::vector<Span> Spans;
    std::string Text = WritePlaced(Store, Placed, &Spans);
    Store = ListingStore(std::move(Text), std::move(Spans));
}

// Runs Step over the lines of a listing kept as strings.
template <class Step> void OnStrings(Listing& Lines, Step&& Run) {
    ListingStore Store(Lines);
    Lines = Listing();
    Run(Store);
    Lines = Store.ToListing();
}

} // namespace

void TidyListing(ListingStore& Lines) {
    RebuildBlocks(Lines);
    LayOutListing(Lines);
}

std::string TidyListingText(ListingStore& Lines) {
    RebuildBlocks(Lines);
    return WritePlaced(Lines, PlaceLines(Lines), nullptr);
}

void RebuildBlocks(Listing& Lines) {
    OnStrings(Lines, [](ListingStore& Store) { RebuildBlocks(Store); });
}

void LayOutListing(Listing& Lines) {
    OnStrings(Lines, [](ListingStore& Store) { LayOutListing(Store); });
}

void TidyListing(Listing& Lines) {
    OnStrings(Lines, [](ListingStore& Store) { TidyListing(Store); });
}

} // namespace vo
