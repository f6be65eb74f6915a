// The control-flow check: each handler of the raw and of the tidied listing
// is read into its statements and tests with the way on from each, and the
// two are compared pair by pair.
#include "check/ControlFlow.h"

#include "objects/Decompile.h"
#include "objects/ExplicitJumps.h"
#include "objects/RawLine.h"
#include "objects/TidyListing.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vo::check {

namespace {

using Lines = const ListingLines&;

// Line and statement numbers of a handler, and places in a listing's text.
using Number = std::uint32_t;
constexpr Number NoNumber = ~Number{0};

Number Narrow(std::size_t N, const char* What) {
    if (N >= NoNumber)
        throw std::length_error(std::string("Too many ") + What + " to check the control flow");
    return static_cast<Number>(N);
}

// How two short texts, such as offsets, stand in the order of std::string_view:
// below 0, 0 or above 0.
int Order(std::string_view A, std::string_view B) {
    const std::size_t Common = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < Common; ++i)
        if (A[i] != B[i])
            return static_cast<unsigned char>(A[i]) < static_cast<unsigned char>(B[i]) ? -1 : 1;
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

bool EndsHandler(std::string_view Line) {
    return Line.starts_with("DEFINE") || Line.starts_with("-");
}

std::string_view WithoutLeadingBlanks(std::string_view Line) {
    const std::size_t First = Line.find_first_not_of(' ');
    return First == std::string_view::npos ? std::string_view() : Line.substr(First);
}

std::string_view TargetOfName(std::string_view Name) {
    return Name.starts_with("Label") ? Name.substr(5) : Name;
}

// The first line of each key among some lines of a listing (an offset, or a
// label's target), found by a binary search. A key is the start or the end of
// its line, so an entry keeps only the line and the key's length.
class FirstIndex {
  public:
    static constexpr Number None = NoNumber;

    // Keys of lines from line Base of Listing on, at the start of each line
    // or at its end.
    void Clear(const ListingLines& Listing, std::size_t Base, bool AtEnd) {
        this->Listing = &Listing;
        this->Base = Base;
        this->AtEnd = AtEnd;
        Entries.clear();
        Sorted = true;
    }
    void Add(std::string_view Key, Number Line) {
        const Entry New{Line, Narrow(Key.size(), "characters in a line")};
        if (!Entries.empty() && Order(Key, KeyOf(Entries.back())) <= 0)
            Sorted = false;
        Entries.push_back(New);
    }
    Number Find(std::string_view Key) {
        if (!Sorted) {
            // Lines were added in order, so the first of equal keys stays
            // first.
            std::stable_sort(
                Entries.begin(), Entries.end(),
                [this](const Entry& A, const Entry& B) { return Order(KeyOf(A), KeyOf(B)) < 0; });
            Sorted = true;
        }
        const auto Found = std::lower_bound(
            Entries.begin(), Entries.end(), Key,
            [this](const Entry& E, std::string_view K) { return Order(KeyOf(E), K) < 0; });
        return Found != Entries.end() && Order(KeyOf(*Found), Key) == 0 ? Found->Line : None;
    }

  private:
    struct Entry {
        Number Line;
        Number Size;
    };
    std::string_view KeyOf(const Entry& E) const {
        const std::string_view Line = (*Listing)[Base + E.Line];
        return AtEnd ? Line.substr(Line.size() - E.Size) : Line.substr(0, E.Size);
    }

    const ListingLines* Listing = nullptr;
    std::size_t Base = 0;
    bool AtEnd = false;
    std::vector<Entry> Entries;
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

// Whether a line stands for statements or tests of its handler.
constexpr bool HasItems(Role What) {
    return What == Role::Statement || What == Role::Test || What == Role::Opener;
}

// Where a statement leads on to.
struct Way {
    enum class To : std::uint8_t { Statement, Exit, Off, Spin, Nowhere } Kind = To::Nowhere;
    // The statement, for To::Statement; for To::Exit, the line of the
    // handler whose jump leaves it, which names the offset.
    Number Index = 0;
};

// One line of a handler, read: what it does, and for a line that stands for
// no statement, the way on from it once worked out.
struct ReadLine {
    Role What = Role::Statement;
    // The flags below, and the kind of a worked-out way on above them.
    std::uint8_t Flags = 0;
    // The first statement or test the line stands for; for any other line,
    // the index of its way on. In two halves, so that a line read takes six
    // bytes: a handler of a damaged file may run to tens of thousands of
    // lines.
    std::uint16_t IndexLow = 0;
    std::uint16_t IndexHigh = 0;

    Number Index() const { return static_cast<Number>(IndexHigh) << 16 | IndexLow; }
    void SetIndex(Number N) {
        IndexLow = static_cast<std::uint16_t>(N & 0xFFFF);
        IndexHigh = static_cast<std::uint16_t>(N >> 16);
    }

    static constexpr std::uint8_t HitTest = 1; // tidied: the condition is "HITBY CharacterN"
    static constexpr std::uint8_t OnPath = 2;  // its way on is being worked out
    static constexpr std::uint8_t Done = 4;    // its way on is worked out
    static constexpr std::uint8_t Not = 8;     // tidied: IF NOT c
    static constexpr int KindShift = 5;
    bool Has(std::uint8_t Flag) const { return (Flags & Flag) != 0; }
    Way::To Kind() const { return static_cast<Way::To>(Flags >> KindShift); }
    void Resolved(const Way& W) {
        Flags = static_cast<std::uint8_t>((Flags & (HitTest | Not)) | Done |
                                          (static_cast<int>(W.Kind) << KindShift));
        SetIndex(W.Index);
    }
};

static_assert(sizeof(Way) == 8 && sizeof(ReadLine) == 6, "a line read takes 6 bytes");

// A statement or test of a handler, with its ways on, as the comparison
// takes them one after the other.
struct Item {
    bool IsTest = false;
    std::string_view Text; // statement text, or the condition of a test
    bool HitTestCondition = false;
    Way Next;      // a statement's way on
    Way WhenHolds; // a test's ways on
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

// The lines of one side's handler, read; the ways on are worked out by the
// side's own reader as the comparison asks for them.
struct Handler {
    std::vector<ReadLine> Lines;
    Number Items = 0;

    void Reset(std::size_t Count) {
        Narrow(Count, "lines in a handler");
        Lines.assign(Count, ReadLine{});
        Items = 0;
    }

    // Numbers the statements and tests of line Read.
    void AddItems(ReadLine& Read, Number Count) {
        Read.SetIndex(Items);
        Items = Narrow(std::size_t{Items} + Count, "statements in a handler");
    }

    // The line that the statement or test Item stands on.
    Number LineOfItem(Number Item) const {
        for (Number Line = 0; Line < Lines.size(); ++Line) {
            const ReadLine& Read = Lines[Line];
            if (HasItems(Read.What) && Item >= Read.Index() &&
                Item - Read.Index() < (Read.Has(ReadLine::HitTest) ? 2u : 1u))
                return Line;
        }
        return NoNumber;
    }

    // Where the way goes on from line Line: lines that are no statements
    // are followed, each by Onward(Read, Line, Found), which gives the next
    // line to look at, or nothing with the way in Found. A loop of such lines
    // is a loop of jumps with no statement in it.
    template <class Step> Way Follow(std::size_t Line, Step&& Onward) {
        Path.clear();
        Way Found;
        for (;;) {
            if (Line >= Lines.size()) {
                Found = {Way::To::Off, 0};
                break;
            }
            ReadLine& Read = Lines[Line];
            if (HasItems(Read.What)) {
                Found = {Way::To::Statement, Read.Index()};
                break;
            }
            if (Read.Has(ReadLine::Done)) {
                Found = {Read.Kind(), Read.Index()};
                break;
            }
            if (Read.Has(ReadLine::OnPath)) {
                Found = {Way::To::Spin, 0};
                break;
            }
            Read.Flags |= ReadLine::OnPath;
            Path.push_back(static_cast<Number>(Line));
            const std::optional<std::size_t> Next = Onward(Read, Line, Found);
            if (!Next)
                break;
            Line = *Next;
        }
        for (const Number On : Path)
            Lines[On].Resolved(Found);
        return Found;
    }

  private:
    std::vector<Number> Path;
};

// ---------------------------------------------------------------------------
// The raw side

class RawHandler {
  public:
    void Read(Lines Listing, const HandlerLines& Where) {
        this->Listing = &Listing;
        Begin = Where.Begin;
        const std::size_t Count = Where.End - Where.Begin;
        Side.Reset(Count);
        // Offsets that rise line by line, as in any listing the decompiler
        // makes, are searched among the lines themselves.
        Rising = true;
        for (std::size_t i = 0; i < Count; ++i)
            ReadOne(Listing[Begin + i], static_cast<Number>(i));
        if (!Rising) {
            Offsets.Clear(Listing, Begin, false);
            for (std::size_t i = 0; i < Count; ++i)
                if (const std::string_view At = ReadRawLine(Listing[Begin + i]).Offset; !At.empty())
                    Offsets.Add(At, static_cast<Number>(i)); // the first line of an offset counts
        }
        Next = 0;
    }

    Number ItemCount() const { return Side.Items; }
    Way Entry() { return Resolve(0); }
    Number LineOf(std::string_view Offset) {
        return Rising ? RisingLineOf(Offset) : Offsets.Find(Offset);
    }
    Way At(std::size_t Line) { return Resolve(Line); }
    std::size_t ListingLine(Number Item) const { return Begin + Side.LineOfItem(Item); }
    // The offset that an exit way leaves for.
    std::string_view ExitTarget(const Way& W) const {
        return Side.Lines[W.Index].What == Role::Jump
                   ? JumpTarget(W.Index)
                   : ReadRawLine((*Listing)[Begin + W.Index]).Target;
    }

    // The next statement or test, in order, with its ways on.
    Item Take() {
        while (!HasItems(Side.Lines[Next].What))
            ++Next;
        const Number Line = Next++;
        Item It;
        if (Side.Lines[Line].What == Role::Statement) {
            It.Text = TextOf(Line);
            if (It.Text != "END")
                It.Next = Resolve(Line + 1);
            return It;
        }
        const RawLine Raw = ReadRawLine((*Listing)[Begin + Line]);
        It.IsTest = true;
        It.Text = Raw.Condition;
        const Way Jumped = JumpTo(Raw.Target, Line);
        const Way OnWards = Resolve(Line + 1);
        It.WhenHolds = Raw.JumpWhenHolds ? Jumped : OnWards;
        It.WhenNot = Raw.JumpWhenHolds ? OnWards : Jumped;
        return It;
    }

  private:
    void ReadOne(std::string_view Line, Number i) {
        ReadLine& Read = Side.Lines[i];
        const RawLine Raw = ReadRawLine(Line);
        NoteOffset(Raw.Offset, i);
        switch (Raw.What) {
        case RawLine::Kind::Skipped:
            Read.What = Role::Pass;
            break;
        case RawLine::Kind::Jump:
            Read.What = Role::Jump;
            break;
        case RawLine::Kind::Conditional:
            Read.What = Role::Test;
            Side.AddItems(Read, 1);
            break;
        case RawLine::Kind::Statement:
            Side.AddItems(Read, 1);
            break;
        }
    }

    // Notes whether the offsets still rise, and whether they are all as long.
    void NoteOffset(std::string_view Offset, Number i) {
        if (Rising && (Offset.empty() || (i > 0 && Order(Offset, OffsetAt(i - 1)) <= 0)))
            Rising = false;
        if (i == 0)
            OffsetSize = Offset.size();
        else if (Offset.size() != OffsetSize)
            OffsetSize = 0;
    }

    // What follows the offset of a line, read again: the text of a statement
    // line, "GOTO 0x" and the target of a jump line.
    std::string_view TextOf(Number Line) const {
        const std::string_view Whole = (*Listing)[Begin + Line];
        return Rising ? Whole.substr(OffsetLength(Whole) + 2) : ReadRawLine(Whole).Text;
    }
    std::string_view JumpTarget(Number Line) const { return TextOf(Line).substr(7); }

    // While the offsets rise, every line begins with its offset: its
    // hexadecimal digits, then ": ".
    std::size_t OffsetLength(std::string_view Line) const {
        return OffsetSize != 0 ? OffsetSize : LeadingHexDigits(Line);
    }
    std::string_view OffsetAt(Number Line) const {
        const std::string_view Whole = (*Listing)[Begin + Line];
        return Whole.substr(0, OffsetLength(Whole));
    }

    Number RisingLineOf(std::string_view Offset) const {
        Number Low = 0;
        Number High = static_cast<Number>(Side.Lines.size());
        while (Low < High) {
            const Number Mid = Low + (High - Low) / 2;
            const int Against = Order(OffsetAt(Mid), Offset);
            if (Against == 0)
                return Mid; // the offsets rise: the only line of its offset
            if (Against < 0)
                Low = Mid + 1;
            else
                High = Mid;
        }
        return NoNumber;
    }

    Way JumpTo(std::string_view Target, Number From) {
        const Number Line = LineOf(Target);
        if (Line == NoNumber)
            return {Way::To::Exit, From};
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
                const Number To = LineOf(JumpTarget(static_cast<Number>(At)));
                if (To == NoNumber) {
                    Found = {Way::To::Exit, static_cast<Number>(At)};
                    return std::nullopt;
                }
                return To;
            });
    }

    const ListingLines* Listing = nullptr;
    std::size_t Begin = 0;
    Handler Side;
    bool Rising = true;
    std::size_t OffsetSize = 0; // the length of every offset, when all are as long
    FirstIndex Offsets;         // when they do not rise
    Number Next = 0;            // the line of the next statement or test to take
};

// ---------------------------------------------------------------------------
// The tidied side

// A line of a tidied listing, read.
struct TidiedLine {
    Role What = Role::Statement;
    std::string_view Text;      // a statement's text; a test's condition
    std::string_view Target;    // the offset a jump, one-line IF or label names
    bool JumpWhenHolds = false; // a one-line IF: jumps when the condition holds
    bool HitTest = false;       // the condition is "HITBY CharacterN", a joined hit test
    bool OneLine = false;       // IF c GOTO LabelXXXX
};

void ReadCondition(TidiedLine& Read, std::string_view Condition) {
    const bool Not = Condition.starts_with("NOT ");
    Read.Text = Not ? Condition.substr(4) : Condition;
    Read.JumpWhenHolds = !Not; // for one-line IFs; an opener runs its block instead
    Read.HitTest = Read.Text.starts_with("HITBY ");
}

TidiedLine ReadTidiedLine(std::string_view Line) {
    Line = WithoutLeadingBlanks(Line);
    TidiedLine Read;
    Read.Text = Line;
    // A statement line begins with none of the letters of the lines that
    // shape the flow (LABEL, ENDIF, ELSE, GOTO, IF).
    if (!Line.empty() && Line[0] != 'L' && Line[0] != 'E' && Line[0] != 'G' && Line[0] != 'I')
        return Read;
    if (Line.empty()) {
        Read.What = Role::Pass;
    } else if (Line.starts_with("LABEL ")) {
        Read.What = Role::Label;
        Read.Target = TargetOfName(Line.substr(6));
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
    }
    return Read;
}

// What the tidied handler says, or where its blocks do not nest.
class TidiedHandler {
  public:
    // False, with the reason, when the blocks do not nest.
    bool Read(Lines Listing, const HandlerLines& Where, std::string& Why, std::size_t& BadLine) {
        this->Listing = &Listing;
        Begin = Where.Begin;
        const std::size_t Count = Where.End - Where.Begin;
        Side.Reset(Count);
        FirstLabel.Clear(Listing, Begin, true);
        Blocks.clear();
        Open.clear();
        for (std::size_t i = 0; i < Count; ++i) {
            const Role What = ReadOne(Listing[Begin + i], static_cast<Number>(i));
            if (What == Role::Opener) {
                Open.push_back({static_cast<Number>(Blocks.size()), NoNumber});
                Blocks.push_back({static_cast<Number>(i), 0});
            } else if (What == Role::Else) {
                if (Open.empty() || Open.back().Else != NoNumber) {
                    Why = Open.empty() ? "ELSE with no IF open" : "a second ELSE in one IF";
                    BadLine = i;
                    return false;
                }
                Blocks[Open.back().Opener].Partner = static_cast<Number>(i);
                Open.back().Else = static_cast<Number>(Blocks.size());
                Blocks.push_back({static_cast<Number>(i), 0});
            } else if (What == Role::EndIf) {
                if (Open.empty()) {
                    Why = "ENDIF with no IF open";
                    BadLine = i;
                    return false;
                }
                Blocks[Open.back().Else != NoNumber ? Open.back().Else : Open.back().Opener]
                    .Partner = static_cast<Number>(i);
                Open.pop_back();
            }
        }
        if (!Open.empty()) {
            Why = "IF with no ENDIF in its handler";
            BadLine = Blocks[Open.back().Opener].Line;
            return false;
        }
        Next = 0;
        Part = 0;
        return true;
    }

    // The ways on are worked out once the raw handler tells which offsets
    // are its statements.
    void Link(RawHandler& Raw) { Code = &Raw; }

    Number ItemCount() const { return Side.Items; }
    Way Entry() { return Resolve(0); }
    Way After(std::size_t Line) { return Resolve(Line + 1); }
    std::string_view ExitTarget(const Way& W) const {
        return ReadTidiedLine((*Listing)[Begin + W.Index]).Target;
    }

    // Calls Visit(Line, Name) for each label line, in order.
    template <class Visitor> void ForEachLabel(Visitor&& Visit) const {
        for (std::size_t i = 0; i < Side.Lines.size(); ++i)
            if (Side.Lines[i].What == Role::Label)
                Visit(i, WithoutLeadingBlanks((*Listing)[Begin + i]).substr(6));
    }

    // The next statement or test, in order, with its ways on.
    Item Take() {
        while (!HasItems(Side.Lines[Next].What))
            ++Next;
        const ReadLine& Line = Side.Lines[Next];
        Item It;
        if (Line.What == Role::Statement) {
            const Number i = Next++;
            It.Text = WithoutLeadingBlanks((*Listing)[Begin + i]);
            if (It.Text != "END")
                It.Next = Resolve(i + 1);
            return It;
        }
        const TidiedLine Read = Recall(Next);
        if (Read.HitTest && Part == 0) { // IF HITBY runs on to its comparison
            ++Part;
            It.Text = "IF HITBY";
            It.Next = {Way::To::Statement, Line.Index() + 1};
            return It;
        }
        const Number i = Next++;
        Part = 0;
        It.IsTest = Read.What != Role::Statement;
        It.Text = Read.Text;
        It.HitTestCondition = Read.HitTest;
        if (Read.What == Role::Statement) {
            if (It.Text != "END")
                It.Next = Resolve(i + 1);
            return It;
        }
        if (Read.OneLine) {
            const Way Jumped = JumpTo(Read.Target, i);
            const Way OnWards = Resolve(i + 1);
            It.WhenHolds = Read.JumpWhenHolds ? Jumped : OnWards;
            It.WhenNot = Read.JumpWhenHolds ? OnWards : Jumped;
            return It;
        }
        const Way Block = Resolve(i + 1);
        const Way Past = Resolve(PartnerOf(i) + 1);
        // "IF c" runs its block when c holds; "IF NOT c" when it does not.
        It.WhenHolds = Read.JumpWhenHolds ? Block : Past;
        It.WhenNot = Read.JumpWhenHolds ? Past : Block;
        return It;
    }

  private:
    // A test or opener line read again: an opener from what its first
    // reading noted.
    TidiedLine Recall(Number i) const {
        const ReadLine& Line = Side.Lines[i];
        if (Line.What == Role::Test)
            return ReadTidiedLine((*Listing)[Begin + i]);
        const std::string_view Whole = WithoutLeadingBlanks((*Listing)[Begin + i]);
        TidiedLine Read;
        Read.What = Line.What;
        Read.HitTest = Line.Has(ReadLine::HitTest);
        Read.JumpWhenHolds = !Line.Has(ReadLine::Not);
        const std::string_view Condition = Whole.substr(3);
        Read.Text = Read.JumpWhenHolds ? Condition : Condition.substr(4);
        return Read;
    }

    Role ReadOne(std::string_view Line, Number i) {
        ReadLine& Read = Side.Lines[i];
        const TidiedLine Tidied = ReadTidiedLine(Line);
        Read.What = Tidied.What;
        if (Tidied.HitTest)
            Read.Flags |= ReadLine::HitTest;
        if ((Tidied.What == Role::Test || Tidied.What == Role::Opener) && !Tidied.JumpWhenHolds)
            Read.Flags |= ReadLine::Not;
        if (Tidied.What == Role::Label)
            FirstLabel.Add(Tidied.Target, i);
        if (HasItems(Tidied.What))
            Side.AddItems(Read, Tidied.HitTest ? 2 : 1); // IF HITBY, then the comparison
        return Tidied.What;
    }

    // An opener's ELSE or ENDIF, where the way on past its block begins; an
    // ELSE's ENDIF.
    Number PartnerOf(Number Line) const {
        const auto Found = std::lower_bound(Blocks.begin(), Blocks.end(), Line,
                                            [](const Block& B, Number L) { return B.Line < L; });
        return Found->Partner;
    }

    // The line after the first label line of Target in this handler, when
    // Target is one of the handler's statements; any other target is left.
    Number LabelLineOf(std::string_view Target) { return FirstLabel.Find(Target); }

    // The label line a jump to Target goes to: the first in this handler,
    // when Target is one of its statements; a jump to any other target, or to
    // a statement with no label line here, leaves the handler.
    Number LabelFor(std::string_view Target) {
        return Code->LineOf(Target) == NoNumber ? NoNumber : LabelLineOf(Target);
    }

    Way JumpTo(std::string_view Target, Number From) {
        const Number Label = LabelFor(Target);
        if (Label == NoNumber)
            return {Way::To::Exit, From};
        return Resolve(Label + 1);
    }

    Way Resolve(std::size_t Line) {
        return Side.Follow(
            Line,
            [this](const ReadLine& Read, std::size_t At, Way& Found) -> std::optional<std::size_t> {
                if (Read.What == Role::Else)
                    return PartnerOf(static_cast<Number>(At)) + std::size_t{1}; // past the ENDIF
                if (Read.What != Role::Jump)
                    return At + 1;
                const Number Label =
                    LabelFor(TargetOfName(WithoutLeadingBlanks((*Listing)[Begin + At]).substr(5)));
                if (Label == NoNumber) {
                    Found = {Way::To::Exit, static_cast<Number>(At)};
                    return std::nullopt;
                }
                return Label + std::size_t{1};
            });
    }

    // An opener or ELSE line, and its partner: an opener's ELSE, or its ENDIF
    // when it has no ELSE; an ELSE's ENDIF.
    struct Block {
        Number Line;
        Number Partner;
    };
    // The blocks open while reading: the opener's and its ELSE's places in
    // Blocks.
    struct OpenBlock {
        Number Opener;
        Number Else;
    };

    const ListingLines* Listing = nullptr;
    std::size_t Begin = 0;
    Handler Side;
    RawHandler* Code = nullptr;
    FirstIndex FirstLabel;     // by target
    std::vector<Block> Blocks; // in line order
    std::vector<OpenBlock> Open;
    Number Next = 0; // the line of the next statement or test to take
    Number Part = 0; // of a hit test's line: 1 once its IF HITBY is taken
};

// ---------------------------------------------------------------------------
// Comparing

class Comparer {
  public:
    Comparer(Lines Raw, Lines Tidied, CheckScope Scope) : Raw(Raw), Tidied(Tidied), Scope(Scope) {}

    FlowVerdict Run() {
        if (Scope.RawHandlers != nullptr)
            RawHandlers = *Scope.RawHandlers;
        else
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
    // Whether a way of the code and one of the tidied listing lead alike.
    bool Same(const Way& A, const Way& B) const {
        if (A.Kind != B.Kind)
            return false;
        if (A.Kind == Way::To::Statement)
            return A.Index == B.Index;
        if (A.Kind == Way::To::Exit)
            return Code.ExitTarget(A) == Tidy.ExitTarget(B);
        return true;
    }

    std::string Show(const Way& W, std::string_view ExitTarget, Number Items) const {
        switch (W.Kind) {
        case Way::To::Statement:
            return "statement " + std::to_string(W.Index) + " (" +
                   std::string(W.Index < Items ? Raw[Code.ListingLine(W.Index)] : "") + ")";
        case Way::To::Exit:
            return "0x" + std::string(ExitTarget) + ", outside the handler";
        case Way::To::Off:
            return "the end of the handler";
        case Way::To::Spin:
            return "a loop of jumps with no statement in it";
        case Way::To::Nowhere:
            break;
        }
        return "nowhere";
    }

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
        const Number Mine = Code.ItemCount();
        const Number Theirs = Tidy.ItemCount();
        const auto Part = [&](std::size_t k, std::string Reason) {
            Parting.Statement = k;
            if (k < Mine)
                Parting.Line = std::string(Raw[Code.ListingLine(static_cast<Number>(k))]);
            Parting.Why = std::move(Reason);
            return true;
        };
        const auto ShowMine = [&](const Way& W) {
            return Show(W, W.Kind == Way::To::Exit ? Code.ExitTarget(W) : "", Mine);
        };
        const auto ShowTheirs = [&](const Way& W) {
            return Show(W, W.Kind == Way::To::Exit ? Tidy.ExitTarget(W) : "", Mine);
        };
        if (const Way A = Code.Entry(), B = Tidy.Entry(); !Same(A, B))
            return Part(0, "the code starts at " + ShowMine(A) + ", the tidied listing at " +
                               ShowTheirs(B));
        const Number Common = std::min(Mine, Theirs);
        for (Number k = 0; k < Common; ++k) {
            const Item A = Code.Take();
            const Item B = Tidy.Take();
            if (A.IsTest != B.IsTest || (A.IsTest ? !SameCondition(A, B) : A.Text != B.Text))
                return Part(k, "the tidied listing has \"" + std::string(B.Text) + "\" here");
            if (!A.IsTest && !Same(A.Next, B.Next))
                return Part(k, "after it the code goes on at " + ShowMine(A.Next) +
                                   ", the tidied listing at " + ShowTheirs(B.Next));
            if (A.IsTest && !Same(A.WhenHolds, B.WhenHolds))
                return Part(k, "when the condition holds the code goes on at " +
                                   ShowMine(A.WhenHolds) + ", the tidied listing at " +
                                   ShowTheirs(B.WhenHolds));
            if (A.IsTest && !Same(A.WhenNot, B.WhenNot))
                return Part(k, "when the condition does not hold the code goes on at " +
                                   ShowMine(A.WhenNot) + ", the tidied listing at " +
                                   ShowTheirs(B.WhenNot));
        }
        if (Mine != Theirs)
            return Part(Common, "the code has " + std::to_string(Mine) +
                                    " statements and tests, the tidied listing " +
                                    std::to_string(Theirs));
        bool Parted = false;
        Tidy.ForEachLabel([&](std::size_t Line, std::string_view Name) {
            if (Parted)
                return;
            const std::string_view Target = TargetOfName(Name);
            const Number At = Code.LineOf(Target);
            const Way Here = Tidy.After(Line);
            if (At != NoNumber) {
                if (const Way There = Code.At(At); !Same(There, Here))
                    Parted =
                        Part(Here.Kind == Way::To::Statement ? Here.Index : Common,
                             "LABEL " + std::string(Name) + " stands before " + ShowTheirs(Here) +
                                 ", but 0x" + std::string(Target) + " is " + ShowMine(There));
            } else if (ListedAnywhere(Target) || Here.Kind != Way::To::Off) {
                Parted = Part(Here.Kind == Way::To::Statement ? Here.Index : Common,
                              "LABEL " + std::string(Name) + " stands before " + ShowTheirs(Here) +
                                  ", but 0x" + std::string(Target) + " is no statement of it");
            }
        });
        return Parted;
    }

    // Whether any handler of the raw listing lists a statement at Offset.
    bool ListedAnywhere(std::string_view Offset) {
        if (!Everywhere) {
            Everywhere.emplace();
            for (const HandlerLines& H : RawHandlers) {
                for (std::size_t i = H.Begin; i < H.End; ++i)
                    if (const std::string_view At = ReadRawLine(Raw[i]).Offset; !At.empty())
                        Everywhere->Add(At);
            }
            Everywhere->Seal();
        }
        return Everywhere->Contains(Offset);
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
            const std::string_view Target = TargetOfName(Name);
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

    const ListingLines& Raw;
    const ListingLines& Tidied;
    CheckScope Scope;
    RawHandler Code;
    TidiedHandler Tidy;
    std::vector<HandlerLines> RawHandlers;
    std::optional<tidy::OffsetSet> Everywhere; // every offset that a handler lists
};

std::vector<std::string_view> Views(const Listing& Lines) {
    return {Lines.begin(), Lines.end()};
}

} // namespace

ListingLines::ListingLines(std::span<const std::string_view> Views)
    : Views(Views), Count(Views.size()) {
    Narrow(Count, "lines in a listing");
}

ListingLines::ListingLines(std::string_view Text, std::span<const std::uint32_t> Starts)
    : Text(Text), Starts(Starts), Count(Starts.empty() ? 0 : Starts.size() - 1), InText(true) {
    Narrow(Count, "lines in a listing");
}

std::vector<HandlerLines> FindHandlers(Lines Listing) {
    std::vector<HandlerLines> Found;
    std::string_view Character;
    for (std::size_t i = 0; i < Listing.size(); ++i) {
        const std::string_view Line = Listing[i];
        // Statement lines begin with an offset or with blanks.
        if (Line.empty() || (Line[0] != 'D' && Line[0] != '-' && Line[0] != 'N'))
            continue;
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

std::vector<HandlerLines> FindHandlers(std::span<const std::string_view> Lines) {
    return FindHandlers(ListingLines(Lines));
}

FlowVerdict CheckControlFlow(Lines Raw, Lines Tidied, CheckScope Scope) {
    return Comparer(Raw, Tidied, Scope).Run();
}

FlowVerdict CheckControlFlow(std::span<const std::string_view> Raw,
                             std::span<const std::string_view> Tidied, CheckScope Scope) {
    return CheckControlFlow(ListingLines(Raw), ListingLines(Tidied), Scope);
}

FlowVerdict CheckControlFlow(const Listing& Raw, const Listing& Tidied) {
    const std::vector<std::string_view> RawViews = Views(Raw);
    const std::vector<std::string_view> TidiedViews = Views(Tidied);
    return CheckControlFlow(std::span<const std::string_view>(RawViews),
                            std::span<const std::string_view>(TidiedViews));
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
