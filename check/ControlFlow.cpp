// The control-flow check: each handler of the raw and of the tidied listing
// is read into its statements and tests with the way on from each, and the
// two are compared pair by pair.
#include "check/ControlFlow.h"

#include "objects/Decompile.h"
#include "objects/RawLine.h"
#include "objects/TidyListing.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace vo::check {

namespace {

using Lines = std::span<const std::string_view>;

bool EndsHandler(std::string_view Line) {
    return Line.starts_with("DEFINE") || Line.starts_with("-");
}

std::string_view WithoutLeadingBlanks(std::string_view Line) {
    const std::size_t First = Line.find_first_not_of(' ');
    return First == std::string_view::npos ? std::string_view() : Line.substr(First);
}

// The first line of each key among a handler's lines (an offset, or a
// label's target), found by a binary search.
class FirstIndex {
  public:
    static constexpr std::size_t None = ~std::size_t{0};

    void Clear() {
        Entries.clear();
        Sorted = true;
    }
    void Add(std::string_view Key, std::size_t Line) {
        if (!Entries.empty() && Key <= Entries.back().first)
            Sorted = false;
        Entries.emplace_back(Key, Line);
    }
    std::size_t Find(std::string_view Key) {
        if (!Sorted) {
            // Lines were added in order, so the first of equal keys stays
            // first.
            std::stable_sort(Entries.begin(), Entries.end(),
                             [](const auto& A, const auto& B) { return A.first < B.first; });
            Sorted = true;
        }
        const auto Found = std::lower_bound(Entries.begin(), Entries.end(), Key,
                                            [](const std::pair<std::string_view, std::size_t>& E,
                                               std::string_view K) { return E.first < K; });
        return Found != Entries.end() && Found->first == Key ? Found->second : None;
    }

  private:
    std::vector<std::pair<std::string_view, std::size_t>> Entries;
    bool Sorted = true;
};

// What a line of either listing does.
enum class Role : std::uint8_t {
    Statement, // runs on to the next line; END ends the handler
    Test,      // a condition with two ways on
    Jump,      // GOTO: on at its target
    Pass,      // a line that is no statement: UNKNOWN COMMAND, a label, ENDIF, an empty line
    Else,      // tidied: the end of an IF block's first part
    EndIf,     // tidied: the end of an IF block
    Opener,    // tidied: IF c, the head of a block
    Label,     // tidied: LABEL LabelXXXX
};

// Where a statement leads on to.
struct Way {
    enum class To : std::uint8_t { Statement, Exit, Off, Spin, Nowhere } Kind = To::Nowhere;
    std::size_t Index = 0;  // the statement, for To::Statement
    std::string_view Where; // the offset, for To::Exit
    bool operator==(const Way& Other) const {
        return Kind == Other.Kind && (Kind != To::Statement || Index == Other.Index) &&
               (Kind != To::Exit || Where == Other.Where);
    }
};

// One line of a handler, read.
struct ReadLine {
    Role What = Role::Statement;
    std::string_view Text;      // a statement's text; a test's condition
    std::string_view Target;    // the offset digits a jump or test goes to
    bool JumpWhenHolds = false; // a test or one-line IF: jumps when the condition holds
    bool HitTest = false;       // tidied: the condition is "HITBY CharacterN", a joined hit test
    bool OneLine = false;       // tidied: IF c GOTO LabelXXXX
    std::size_t FirstItem = 0;  // the first statement or test this line stands for
    std::size_t Partner = 0;    // tidied: an opener's ELSE or ENDIF, an ELSE's ENDIF
    std::size_t Else = 0;       // tidied: an opener's ELSE, when it has one
    bool HasElse = false;
};

// A statement or test of a handler.
struct Item {
    bool IsTest = false;
    std::string_view Text; // statement text, or the condition of a test
    bool HitTestCondition = false;
    std::size_t Line = 0; // the line it stands on, within the handler
    Way Next;             // a statement's way on
    Way WhenHolds;        // a test's ways on
    Way WhenNot;
};

// "CONTENTS CharacterN" for a joined hit test "HITBY CharacterN".
bool SameCondition(const Item& Raw, const Item& Tidied) {
    if (!Tidied.HitTestCondition)
        return Raw.Text == Tidied.Text;
    constexpr std::string_view Contents = "CONTENTS";
    return Raw.Text.starts_with(Contents) &&
           Raw.Text.substr(Contents.size()) == Tidied.Text.substr(std::string_view("HITBY").size());
}

// The statement and test lines of one side, read; the ways on are worked out
// by the side's own reader.
struct Handler {
    std::vector<ReadLine> Lines;
    std::vector<Item> Items;
    std::vector<Way> Resolved;      // per line, once worked out
    std::vector<std::uint8_t> Mark; // per line: 0 not yet, 1 on the way, 2 done

    void Reset(std::size_t Count) {
        Lines.assign(Count, ReadLine{});
        Items.clear();
        Resolved.assign(Count, Way{});
        Mark.assign(Count, 0);
    }

    // Where the way goes on from line Line: lines that are no statements
    // are followed, each by Onward(Read, Found), which gives the next line
    // to look at, or nothing with the way in Found. A loop of such lines is
    // a loop of jumps with no statement in it.
    template <class Step> Way Follow(std::size_t Line, Step&& Onward) {
        Path.clear();
        Way Found;
        for (;;) {
            if (Line >= Lines.size()) {
                Found = {Way::To::Off, 0, {}};
                break;
            }
            if (Mark[Line] == 2) {
                Found = Resolved[Line];
                break;
            }
            if (Mark[Line] == 1) {
                Found = {Way::To::Spin, 0, {}};
                break;
            }
            const ReadLine& Read = Lines[Line];
            if (Read.What == Role::Statement || Read.What == Role::Test ||
                Read.What == Role::Opener) {
                Found = {Way::To::Statement, Read.FirstItem, {}};
                break;
            }
            Mark[Line] = 1;
            Path.push_back(Line);
            const std::optional<std::size_t> Next = Onward(Read, Line, Found);
            if (!Next)
                break;
            Line = *Next;
        }
        for (const std::size_t On : Path) {
            Mark[On] = 2;
            Resolved[On] = Found;
        }
        return Found;
    }

  private:
    std::vector<std::size_t> Path;
};

// ---------------------------------------------------------------------------
// The raw side

class RawHandler {
  public:
    void Read(Lines Listing, const HandlerLines& Where) {
        Begin = Where.Begin;
        const std::size_t Count = Where.End - Where.Begin;
        Side.Reset(Count);
        Offsets.Clear();
        for (std::size_t i = 0; i < Count; ++i)
            ReadOne(Listing[Begin + i], i);
        for (std::size_t i = 0; i < Count; ++i)
            LinkOne(i);
    }

    const std::vector<Item>& Items() const { return Side.Items; }
    Way Entry() { return Resolve(0); }
    std::size_t LineOf(std::string_view Offset) { return Offsets.Find(Offset); }
    Way At(std::size_t Line) { return Resolve(Line); }
    std::size_t ListingLine(std::size_t Item) const { return Begin + Side.Items[Item].Line; }

    static constexpr std::size_t NoLine = FirstIndex::None;

  private:
    void ReadOne(std::string_view Line, std::size_t i) {
        ReadLine& Read = Side.Lines[i];
        const RawLine Raw = ReadRawLine(Line);
        if (!Raw.Offset.empty())
            Offsets.Add(Raw.Offset, i); // the first line of an offset counts
        Read.Text = Raw.Text;
        Read.Target = Raw.Target;
        switch (Raw.What) {
        case RawLine::Kind::Skipped:
            Read.What = Role::Pass;
            break;
        case RawLine::Kind::Jump:
            Read.What = Role::Jump;
            break;
        case RawLine::Kind::Conditional:
            Read.What = Role::Test;
            Read.JumpWhenHolds = Raw.JumpWhenHolds;
            Read.Text = Raw.Condition;
            break;
        case RawLine::Kind::Statement:
            break;
        }
        if (Read.What == Role::Statement || Read.What == Role::Test) {
            Read.FirstItem = Side.Items.size();
            Side.Items.push_back({Read.What == Role::Test, Read.Text, false, i, {}, {}, {}});
        }
    }

    void LinkOne(std::size_t i) {
        const ReadLine& Read = Side.Lines[i];
        if (Read.What == Role::Statement) {
            Item& It = Side.Items[Read.FirstItem];
            if (It.Text != "END")
                It.Next = Resolve(i + 1);
        } else if (Read.What == Role::Test) {
            Item& It = Side.Items[Read.FirstItem];
            const Way Jumped = JumpTo(Read.Target);
            const Way OnWards = Resolve(i + 1);
            It.WhenHolds = Read.JumpWhenHolds ? Jumped : OnWards;
            It.WhenNot = Read.JumpWhenHolds ? OnWards : Jumped;
        }
    }

    Way JumpTo(std::string_view Target) {
        const std::size_t Line = LineOf(Target);
        if (Line == NoLine)
            return {Way::To::Exit, 0, Target};
        return Resolve(Line);
    }

    // Follows lines that are no statements and jumps until a statement, the
    // end of the handler, a jump out of it, or a loop of jumps.
    Way Resolve(std::size_t Line) {
        return Side.Follow(
            Line,
            [this](const ReadLine& Read, std::size_t At, Way& Found) -> std::optional<std::size_t> {
                if (Read.What == Role::Pass)
                    return At + 1;
                const std::size_t To = LineOf(Read.Target);
                if (To == NoLine) {
                    Found = {Way::To::Exit, 0, Read.Target};
                    return std::nullopt;
                }
                return To;
            });
    }

    std::size_t Begin = 0;
    Handler Side;
    FirstIndex Offsets;
};

// ---------------------------------------------------------------------------
// The tidied side

// What the tidied handler says, or where its blocks do not nest.
class TidiedHandler {
  public:
    // False, with the reason, when the blocks do not nest.
    bool Read(Lines Listing, const HandlerLines& Where, std::string& Why, std::size_t& BadLine) {
        const std::size_t Count = Where.End - Where.Begin;
        Side.Reset(Count);
        Labels.clear();
        FirstLabel.Clear();
        std::vector<std::size_t> Open;
        for (std::size_t i = 0; i < Count; ++i) {
            ReadOne(WithoutLeadingBlanks(Listing[Where.Begin + i]), i);
            ReadLine& Read = Side.Lines[i];
            if (Read.What == Role::Opener) {
                Open.push_back(i);
            } else if (Read.What == Role::Else) {
                if (Open.empty() || Side.Lines[Open.back()].HasElse) {
                    Why = Open.empty() ? "ELSE with no IF open" : "a second ELSE in one IF";
                    BadLine = i;
                    return false;
                }
                Side.Lines[Open.back()].HasElse = true;
                Side.Lines[Open.back()].Else = i;
            } else if (Read.What == Role::EndIf) {
                if (Open.empty()) {
                    Why = "ENDIF with no IF open";
                    BadLine = i;
                    return false;
                }
                ReadLine& Head = Side.Lines[Open.back()];
                Head.Partner = i;
                if (Head.HasElse)
                    Side.Lines[Head.Else].Partner = i;
                Open.pop_back();
            }
        }
        if (!Open.empty()) {
            Why = "IF with no ENDIF in its handler";
            BadLine = Open.back();
            return false;
        }
        return true;
    }

    // Works out the ways on, once the raw handler tells which offsets are
    // its statements.
    void Link(RawHandler& Raw) {
        Code = &Raw;
        for (std::size_t i = 0; i < Side.Lines.size(); ++i)
            LinkOne(i);
    }

    const std::vector<Item>& Items() const { return Side.Items; }
    Way Entry() { return Resolve(0); }
    Way After(std::size_t Line) { return Resolve(Line + 1); }
    const std::vector<std::pair<std::size_t, std::string_view>>& LabelLines() const {
        return Labels;
    }

  private:
    static std::string_view TargetOfName(std::string_view Name) {
        return Name.starts_with("Label") ? Name.substr(5) : Name;
    }

    void AddItem(ReadLine& Read, std::size_t i) {
        Read.FirstItem = Side.Items.size();
        if (Read.HitTest) // IF HITBY, then the comparison
            Side.Items.push_back({false, "IF HITBY", false, i, {}, {}, {}});
        Side.Items.push_back(
            {Read.What != Role::Statement, Read.Text, Read.HitTest, i, {}, {}, {}});
    }

    void ReadCondition(ReadLine& Read, std::string_view Condition) {
        const bool Not = Condition.starts_with("NOT ");
        Read.Text = Not ? Condition.substr(4) : Condition;
        Read.JumpWhenHolds = !Not; // for one-line IFs; an opener runs its block instead
        Read.HitTest = Read.Text.starts_with("HITBY ");
    }

    void ReadOne(std::string_view Line, std::size_t i) {
        ReadLine& Read = Side.Lines[i];
        Read.Text = Line;
        if (Line.empty()) {
            Read.What = Role::Pass;
        } else if (Line.starts_with("LABEL ")) {
            Read.What = Role::Label;
            Read.Target = TargetOfName(Line.substr(6));
            Labels.emplace_back(i, Line.substr(6));
            FirstLabel.Add(Read.Target, i);
        } else if (Line == "ENDIF") {
            Read.What = Role::EndIf;
        } else if (Line == "ELSE") {
            Read.What = Role::Else;
        } else if (Line.starts_with("GOTO ")) {
            Read.What = Role::Jump;
            Read.Target = TargetOfName(Line.substr(5));
        } else if (Line.starts_with("IF ") && Line != "IF HITBY") {
            const std::size_t Jump = Line.rfind(" GOTO ");
            if (Jump != std::string_view::npos && Jump + 6 < Line.size()) {
                Read.What = Role::Test;
                Read.OneLine = true;
                Read.Target = TargetOfName(Line.substr(Jump + 6));
                ReadCondition(Read, Line.substr(3, Jump - 3));
            } else {
                Read.What = Role::Opener;
                ReadCondition(Read, Line.substr(3));
            }
            AddItem(Read, i);
        } else {
            AddItem(Read, i);
        }
    }

    void LinkOne(std::size_t i) {
        const ReadLine& Read = Side.Lines[i];
        if (Read.What == Role::Statement) {
            Item& It = Side.Items[Read.FirstItem];
            if (It.Text != "END")
                It.Next = Resolve(i + 1);
            return;
        }
        if (Read.What != Role::Test && Read.What != Role::Opener)
            return;
        if (Read.HitTest) // IF HITBY runs on to its comparison
            Side.Items[Read.FirstItem].Next = {Way::To::Statement, Read.FirstItem + 1, {}};
        Item& It = Side.Items[Read.FirstItem + (Read.HitTest ? 1 : 0)];
        if (Read.OneLine) {
            const Way Jumped = JumpTo(Read.Target);
            const Way OnWards = Resolve(i + 1);
            It.WhenHolds = Read.JumpWhenHolds ? Jumped : OnWards;
            It.WhenNot = Read.JumpWhenHolds ? OnWards : Jumped;
            return;
        }
        const Way Block = Resolve(i + 1);
        const Way Past = Resolve((Read.HasElse ? Read.Else : Read.Partner) + 1);
        // "IF c" runs its block when c holds; "IF NOT c" when it does not.
        It.WhenHolds = Read.JumpWhenHolds ? Block : Past;
        It.WhenNot = Read.JumpWhenHolds ? Past : Block;
    }

    // The line after the first label line of Target in this handler, when
    // Target is one of the handler's statements; any other target is left.
    std::size_t LabelLineOf(std::string_view Target) { return FirstLabel.Find(Target); }

    // The label line a jump to Target goes to: the first in this handler,
    // when Target is one of its statements; a jump to any other target, or to
    // a statement with no label line here, leaves the handler.
    std::size_t LabelFor(std::string_view Target) {
        return Code->LineOf(Target) == RawHandler::NoLine ? RawHandler::NoLine
                                                          : LabelLineOf(Target);
    }

    Way JumpTo(std::string_view Target) {
        const std::size_t Label = LabelFor(Target);
        if (Label == RawHandler::NoLine)
            return {Way::To::Exit, 0, Target};
        return Resolve(Label + 1);
    }

    Way Resolve(std::size_t Line) {
        return Side.Follow(
            Line,
            [this](const ReadLine& Read, std::size_t At, Way& Found) -> std::optional<std::size_t> {
                if (Read.What == Role::Else)
                    return Read.Partner + 1; // the first part ends: past the ENDIF
                if (Read.What != Role::Jump)
                    return At + 1;
                const std::size_t Label = Code->LineOf(Read.Target) == RawHandler::NoLine
                                              ? RawHandler::NoLine
                                              : LabelLineOf(Read.Target);
                if (Label == RawHandler::NoLine) {
                    Found = {Way::To::Exit, 0, Read.Target};
                    return std::nullopt;
                }
                return Label + 1;
            });
    }

    Handler Side;
    RawHandler* Code = nullptr;
    std::vector<std::pair<std::size_t, std::string_view>> Labels; // line, name
    FirstIndex FirstLabel;                                        // by target
};

// ---------------------------------------------------------------------------
// Comparing

std::string ShowWay(const Way& W, const std::vector<Item>& Items, Lines Raw,
                    const RawHandler& Code) {
    switch (W.Kind) {
    case Way::To::Statement:
        return "statement " + std::to_string(W.Index) + " (" +
               std::string(W.Index < Items.size() ? Raw[Code.ListingLine(W.Index)] : "") + ")";
    case Way::To::Exit:
        return "0x" + std::string(W.Where) + ", outside the handler";
    case Way::To::Off:
        return "the end of the handler";
    case Way::To::Spin:
        return "a loop of jumps with no statement in it";
    case Way::To::Nowhere:
        break;
    }
    return "nowhere";
}

class Comparer {
  public:
    Comparer(Lines Raw, Lines Tidied, CheckScope Scope) : Raw(Raw), Tidied(Tidied), Scope(Scope) {}

    FlowVerdict Run() {
        RawHandlers = FindHandlers(Raw);
        const std::vector<HandlerLines> TidiedHandlers = FindHandlers(Tidied);
        FlowVerdict Verdict;
        Verdict.Handlers = RawHandlers.size();
        const std::size_t Common = std::min(RawHandlers.size(), TidiedHandlers.size());
        for (std::size_t h = 0; h < Common; ++h) {
            if (Scope.Skipped != nullptr && h < Scope.Skipped->size() && (*Scope.Skipped)[h])
                continue;
            FlowParting Parting;
            if (!CompareHandler(RawHandlers[h], TidiedHandlers[h], Parting))
                continue;
            Parting.Handler = h;
            Parting.Name = RawHandlers[h].Name;
            Verdict.Partings.push_back(std::move(Parting));
            if (Scope.FirstOnly)
                return Verdict;
        }
        if (RawHandlers.size() != TidiedHandlers.size()) {
            FlowParting Parting;
            Parting.Handler = Common;
            Parting.Name = Common < RawHandlers.size() ? RawHandlers[Common].Name
                                                       : TidiedHandlers[Common].Name;
            Parting.Why = "the tidied listing has " + std::to_string(TidiedHandlers.size()) +
                          " handlers, the code " + std::to_string(RawHandlers.size());
            Parting.Global = true;
            Verdict.Partings.push_back(std::move(Parting));
        }
        CheckLabelsOutsideHandlers(TidiedHandlers, Verdict);
        return Verdict;
    }

  private:
    // True, with the parting filled in, when the handlers part.
    bool CompareHandler(const HandlerLines& RawLines, const HandlerLines& TidiedLines,
                        FlowParting& Parting) {
        Code.Read(Raw, RawLines);
        std::string Why;
        std::size_t BadLine = 0;
        if (!Tidy.Read(Tidied, TidiedLines, Why, BadLine)) {
            Parting.Statement = 0;
            Parting.Why = Why + ": " + std::string(Tidied[TidiedLines.Begin + BadLine]);
            return true;
        }
        Tidy.Link(Code);
        const std::vector<Item>& Mine = Code.Items();
        const std::vector<Item>& Theirs = Tidy.Items();
        const auto Part = [&](std::size_t k, std::string Reason) {
            Parting.Statement = k;
            if (k < Mine.size())
                Parting.Line = std::string(Raw[Code.ListingLine(k)]);
            Parting.Why = std::move(Reason);
            return true;
        };
        const auto Show = [&](const Way& W) { return ShowWay(W, Mine, Raw, Code); };
        if (const Way A = Code.Entry(), B = Tidy.Entry(); !(A == B))
            return Part(0, "the code starts at " + Show(A) + ", the tidied listing at " + Show(B));
        const std::size_t Common = std::min(Mine.size(), Theirs.size());
        for (std::size_t k = 0; k < Common; ++k) {
            const Item& A = Mine[k];
            const Item& B = Theirs[k];
            if (A.IsTest != B.IsTest || (A.IsTest ? !SameCondition(A, B) : A.Text != B.Text))
                return Part(k,
                            "the tidied listing has \"" + std::string(Theirs[k].Text) + "\" here");
            if (!A.IsTest && !(A.Next == B.Next))
                return Part(k, "after it the code goes on at " + Show(A.Next) +
                                   ", the tidied listing at " + Show(B.Next));
            if (A.IsTest && !(A.WhenHolds == B.WhenHolds))
                return Part(k, "when the condition holds the code goes on at " + Show(A.WhenHolds) +
                                   ", the tidied listing at " + Show(B.WhenHolds));
            if (A.IsTest && !(A.WhenNot == B.WhenNot))
                return Part(k, "when the condition does not hold the code goes on at " +
                                   Show(A.WhenNot) + ", the tidied listing at " + Show(B.WhenNot));
        }
        if (Mine.size() != Theirs.size())
            return Part(Common, "the code has " + std::to_string(Mine.size()) +
                                    " statements and tests, the tidied listing " +
                                    std::to_string(Theirs.size()));
        for (const auto& [Line, Name] : Tidy.LabelLines()) {
            const std::string_view Target = Name.starts_with("Label") ? Name.substr(5) : Name;
            const std::size_t At = Code.LineOf(Target);
            const Way Here = Tidy.After(Line);
            if (At != RawHandler::NoLine) {
                if (const Way There = Code.At(At); !(Here == There))
                    return Part(Here.Kind == Way::To::Statement ? Here.Index : Common,
                                "LABEL " + std::string(Name) + " stands before " + Show(Here) +
                                    ", but 0x" + std::string(Target) + " is " + Show(There));
            } else if (ListedAnywhere(Target) || Here.Kind != Way::To::Off) {
                return Part(Here.Kind == Way::To::Statement ? Here.Index : Common,
                            "LABEL " + std::string(Name) + " stands before " + Show(Here) +
                                ", but 0x" + std::string(Target) + " is no statement of it");
            }
        }
        return false;
    }

    // Whether any handler of the raw listing lists a statement at Offset.
    bool ListedAnywhere(std::string_view Offset) {
        if (!Everywhere) {
            Everywhere.emplace();
            for (const HandlerLines& H : RawHandlers) {
                for (std::size_t i = H.Begin; i < H.End; ++i)
                    if (const std::string_view At = ReadRawLine(Raw[i]).Offset; !At.empty())
                        Everywhere->Add(At, i);
            }
        }
        return Everywhere->Find(Offset) != FirstIndex::None;
    }

    // A label line outside every handler names an offset no handler lists.
    void CheckLabelsOutsideHandlers(const std::vector<HandlerLines>& Handlers,
                                    FlowVerdict& Verdict) {
        std::size_t Next = 0;
        for (std::size_t i = 0; i < Tidied.size(); ++i) {
            while (Next < Handlers.size() && Handlers[Next].End <= i)
                ++Next;
            if (Next < Handlers.size() && i >= Handlers[Next].Begin)
                continue;
            const std::string_view Line = WithoutLeadingBlanks(Tidied[i]);
            if (!Line.starts_with("LABEL "))
                continue;
            const std::string_view Name = Line.substr(6);
            const std::string_view Target = Name.starts_with("Label") ? Name.substr(5) : Name;
            if (!ListedAnywhere(Target))
                continue;
            FlowParting Parting;
            Parting.Handler = Next;
            Parting.Name = "outside the handlers";
            Parting.Line = std::string(Line);
            Parting.Why = "the label stands outside every handler, but 0x" + std::string(Target) +
                          " is a statement of one";
            Parting.Global = true;
            Verdict.Partings.push_back(std::move(Parting));
            return;
        }
    }

    Lines Raw;
    Lines Tidied;
    CheckScope Scope;
    RawHandler Code;
    TidiedHandler Tidy;
    std::vector<HandlerLines> RawHandlers;
    std::optional<FirstIndex> Everywhere; // every offset that a handler lists
};

std::vector<std::string_view> Views(const Listing& Lines) {
    return {Lines.begin(), Lines.end()};
}

} // namespace

std::vector<HandlerLines> FindHandlers(Lines Listing) {
    std::vector<HandlerLines> Found;
    std::string_view Character;
    for (std::size_t i = 0; i < Listing.size(); ++i) {
        const std::string_view Line = Listing[i];
        if (!Found.empty() && Found.back().End == 0 && EndsHandler(Line))
            Found.back().End = i;
        if (Line.starts_with("NAME "))
            Character = Line.substr(5);
        if (Line == "DEFINE ACTION" || Line == "DEFINE HITS") {
            HandlerLines H;
            H.Heading = i;
            H.Begin = i + 1;
            H.Name = std::string(Character) + " " + std::string(Line.substr(7));
            Found.push_back(std::move(H));
        }
    }
    if (!Found.empty() && Found.back().End == 0)
        Found.back().End = Listing.size();
    return Found;
}

FlowVerdict CheckControlFlow(Lines Raw, Lines Tidied, CheckScope Scope) {
    return Comparer(Raw, Tidied, Scope).Run();
}

FlowVerdict CheckControlFlow(const Listing& Raw, const Listing& Tidied) {
    const std::vector<std::string_view> RawViews = Views(Raw);
    const std::vector<std::string_view> TidiedViews = Views(Tidied);
    return CheckControlFlow(RawViews, TidiedViews);
}

ObjectFlow CheckObjectFlow(const VOByteArray& Data, std::uint8_t Variant) {
    TidyReport Report;
    const Listing Tidied = DecompileTidied(Data, Variant, Report);
    ObjectFlow Flow;
    Flow.Verdict = CheckControlFlow(Decompile(Data, Variant, false), Tidied);
    Flow.Explicit = std::move(Report.Explicit);
    return Flow;
}

std::string Describe(const FlowParting& Parting) {
    std::string Text = Parting.Name + ": ";
    if (!Parting.Line.empty())
        Text += "at statement " + std::to_string(Parting.Statement) + " (" + Parting.Line + "): ";
    return Text + Parting.Why;
}

} // namespace vo::check
