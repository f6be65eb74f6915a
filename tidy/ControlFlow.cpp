// The control-flow check: each handler of the raw and of the tidied listing
// is read into its statements and tests with the way on from each, and the
// two are compared pair by pair.
#include "tidy/ControlFlow.h"

#include "common/ListingGrammar.h"
#include "common/Text.h"
#include "tidy/Passes.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace vo::tidy {

namespace {

using Number = std::size_t;
constexpr Number NoNumber = ~Number{0};

std::string_view TargetOfName(std::string_view Name) {
    return Name.starts_with("Label") ? Name.substr(5) : Name;
}

// What a line of either listing does.
enum class Role : std::uint8_t {
    // Lines that stand for statements or tests of their handler.
    Statement, // runs on to the next line; END ends the handler
    // Tidied: a statement whose line is more than its text (trailing
    // blanks, say), which only its record tells.
    ReadStatement,
    Test,   // a condition with two ways on
    Opener, // tidied: IF c, the head of a block
    // Lines that stand for none.
    Jump,  // GOTO: on at its target
    Pass,  // a line that is no statement: UNKNOWN COMMAND, a label, ENDIF, an empty line
    Else,  // tidied: the end of an IF block's first part
    EndIf, // tidied: the end of an IF block
    Label, // tidied: LABEL LabelXXXX
};

// Whether a line stands for statements or tests of its handler.
constexpr bool HasItems(Role What) {
    return What <= Role::Opener;
}

// Where a statement leads on to.
struct Way {
    enum class To : std::uint8_t { Statement, Exit, Off, Spin, Nowhere } Kind = To::Nowhere;
    // The statement, for To::Statement; for To::Exit, the line of the
    // handler whose jump leaves it, which names the offset.
    std::uint32_t Index = 0;
};

// The way out of the handler by the jump on line Line.
Way ExitBy(std::size_t Line) {
    return {Way::To::Exit, static_cast<std::uint32_t>(Line)};
}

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

// Whether two texts read alike: a text that views the very characters of
// the other (a line the passes left as it was) does at once.
bool SameText(std::string_view A, std::string_view B) {
    return A.size() == B.size() && (A.data() == B.data() || A == B);
}

// "CONTENTS CharacterN" for a joined hit test "HITBY CharacterN".
bool SameCondition(const Item& Raw, const Item& Tidied) {
    if (!Tidied.HitTestCondition)
        return SameText(Raw.Text, Tidied.Text);
    constexpr std::string_view Contents = "CONTENTS";
    return Raw.Text.starts_with(Contents) &&
           Raw.Text.substr(Contents.size()) == Tidied.Text.substr(std::string_view("HITBY").size());
}

// One line of a handler, read: what it does, its first statement or test,
// and for a line that stands for no statement the way on from it once
// worked out. Eight bytes, written at once.
struct ReadLine {
    // Of a line that stands for statements or tests, the first of them; of
    // any other, once its way on is worked out, the way's index.
    std::uint32_t First;
    Role What;
    std::uint8_t Items; // how many: 2 for a joined hit test
    // Of a line that stands for none: whether its way on is being worked
    // out, or is worked out (FoundKind and First).
    enum class Progress : std::uint8_t { Open, OnPath, Known } State;
    Way::To FoundKind;

    Way Found() const { return {FoundKind, First}; }
};

// The lines of one side's handler, read; the ways on are worked out by the
// side's own reader as the comparison asks for them.
struct Handler {
    std::span<ReadLine> Lines;
    std::uint32_t Items = 0;

    // Room for Count lines, each read by Read(Line, What, Count, Items),
    // where Items counts the statements and tests before it. The room is not
    // filled first: each line is written whole once. The lines are read in
    // local variables: stores into the lines could otherwise be stores into
    // this handler.
    ReadLine* Start(std::size_t Count) {
        Room = std::make_unique_for_overwrite<ReadLine[]>(Count);
        Lines = {Room.get(), Count};
        Items = 0;
        return Room.get();
    }
    static void Read(ReadLine& Line, Role What, std::uint8_t Count, std::uint32_t& Items) {
        Line = {Items, What, Count, ReadLine::Progress::Open, Way::To::Nowhere};
        Items += Count;
    }
    // Notes line Line, read, as one that is no statement: a test, a jump, a
    // line passed over.
    void NoteOther(std::size_t Line) { Others.push_back(static_cast<std::uint32_t>(Line)); }
    // How many statement lines follow one another from line Line, one of
    // them, on; asked of lines further and further on.
    std::size_t StatementsFrom(std::size_t Line) {
        while (OthersAt < Others.size() && Others[OthersAt] < Line)
            ++OthersAt;
        return (OthersAt < Others.size() ? Others[OthersAt] : Lines.size()) - Line;
    }
    // The line that the statement or test Item stands on.
    Number LineOfItem(Number Item) const {
        for (Number Line = 0; Line < Lines.size(); ++Line) {
            const ReadLine& Read = Lines[Line];
            if (HasItems(Read.What) && Item >= Read.First && Item - Read.First < Read.Items)
                return Line;
        }
        return NoNumber;
    }

    // Whether line Line stands for a statement or test, as most lines do.
    bool HasItemsAt(std::size_t Line) const {
        return Line < Lines.size() && HasItems(Lines[Line].What);
    }
    // The way to line Line when it stands for a statement; nothing for a
    // line that Follow must follow on.
    std::optional<Way> Reached(std::size_t Line) const {
        if (HasItemsAt(Line))
            return Way{Way::To::Statement, Lines[Line].First};
        return std::nullopt;
    }
    // The line of the next statement or test from line Line on.
    std::size_t NextWithItems(std::size_t Line) const {
        while (!HasItems(Lines[Line].What))
            ++Line;
        return Line;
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
                Found = {Way::To::Statement, Read.First};
                break;
            }
            if (Read.State == ReadLine::Progress::Known) {
                Found = Read.Found();
                break;
            }
            if (Read.State == ReadLine::Progress::OnPath) {
                Found = {Way::To::Spin, 0};
                break;
            }
            Read.State = ReadLine::Progress::OnPath;
            Path.push_back(Line);
            const std::optional<std::size_t> Next = Onward(Read, Line, Found);
            if (!Next)
                break;
            Line = *Next;
        }
        for (const Number On : Path) {
            Lines[On].State = ReadLine::Progress::Known;
            Lines[On].FoundKind = Found.Kind;
            Lines[On].First = Found.Index;
        }
        return Found;
    }

  private:
    std::unique_ptr<ReadLine[]> Room;
    std::vector<std::uint32_t> Others; // the lines that are no statements, in order
    std::size_t OthersAt = 0;
    std::vector<Number> Path;
};

// ---------------------------------------------------------------------------
// The raw side

class RawSide {
  public:
    RawSide(const RawListing& Listing, const OffsetIndex& Offsets, const HandlerLines& Where)
        : Raw(Listing), Index(Offsets), Begin(Where.Begin), End(Where.End) {
        ReadLine* Out = Side.Start(End - Begin);
        const RawLine* In = Raw.Read().data() + Begin;
        std::uint32_t Items = 0;
        std::size_t Jumps = 0;
        for (std::size_t i = 0; i < End - Begin; ++i) {
            const RawLine& Line = In[i];
            switch (Line.What) {
            case Kind::Skipped:
                Handler::Read(Out[i], Role::Pass, 0, Items);
                Side.NoteOther(i);
                break;
            case Kind::Jump:
                Handler::Read(Out[i], Role::Jump, 0, Items);
                Side.NoteOther(i);
                ++Jumps;
                break;
            case Kind::Conditional:
                Handler::Read(Out[i], Role::Test, 1, Items);
                Side.NoteOther(i);
                ++Jumps;
                break;
            default:
                Handler::Read(Out[i], Role::Statement, 1, Items);
                break;
            }
        }
        Side.Items = Items;
        // Whether the offsets rise, the raw listing noted for the handler's
        // section as its lines came.
        Rising = Raw.Sections()[Raw.SectionOf(Begin)].Rising;
        // A handler whose offsets rise, and whose code the decompiler walked
        // (its offsets no sparser than a few bytes a line), has the line of
        // each offset looked up in a table by offset, when it has jumps
        // enough for the table to pay: one in 16 lines, as in compiled games.
        if (Rising && End > Begin && 16 * Jumps >= End - Begin) {
            First = Raw[Begin].Offset;
            const auto Span = static_cast<std::uint64_t>(Raw[End - 1].Offset - First) + 1;
            if (Span <= 16 * std::uint64_t{End - Begin}) {
                LineAt.assign(static_cast<std::size_t>(Span), NoLine);
                for (std::size_t i = 0; i < End - Begin; ++i)
                    LineAt[static_cast<std::size_t>(Raw[Begin + i].Offset - First)] =
                        static_cast<std::uint32_t>(i);
            }
        }
    }

    Number ItemCount() const { return Side.Items; }
    Way Entry() { return Resolve(0); }
    // The line of the handler at Offset, the first one when it comes twice.
    Number LineOf(std::int64_t Offset) const {
        if (Offset == NoOffset)
            return NoNumber;
        if (!LineAt.empty()) {
            if (Offset < First || Offset - First >= static_cast<std::int64_t>(LineAt.size()))
                return NoNumber;
            const std::uint32_t Line = LineAt[static_cast<std::size_t>(Offset - First)];
            return Line == NoLine ? NoNumber : Line;
        }
        const std::size_t Found =
            Rising ? FindRising(Raw, Offset, Begin, End) : Index.Find(Offset, Begin, End);
        return Found == End ? NoNumber : Found - Begin;
    }
    Way At(std::size_t Line) { return Resolve(Line); }
    std::size_t ListingLine(Number Item) const { return Begin + Side.LineOfItem(Item); }
    std::string_view ExitTarget(const Way& W) const { return Raw[Begin + W.Index].TargetText(); }

    // For pairing statements a run at a time: the lines read, a statement
    // line's text, the line of the next statement or test to take, and how
    // many statement lines follow one another from a line on.
    std::span<const ReadLine> LinesRead() const { return Side.Lines; }
    std::string_view StatementText(std::size_t Line) const { return Raw[Begin + Line].Text; }
    Number& NextLine() { return Next; }
    std::size_t StatementsFrom(std::size_t Line) { return Side.StatementsFrom(Line); }

    // The next statement or test, in order, with its ways on.
    void Take(Item& It) {
        Next = Side.NextWithItems(Next);
        const Number Line = Next++;
        const RawLine& Read = Raw[Begin + Line];
        if (Side.Lines[Line].What == Role::Statement) {
            It.IsTest = false;
            It.Text = Read.Text;
            It.Next = !IsText(It.Text, "END") ? Resolve(Line + 1) : Way{};
            return;
        }
        It.IsTest = true;
        It.HitTestCondition = false;
        It.Text = Read.Condition();
        const Way Jumped = JumpTo(Line);
        const Way OnWards = Resolve(Line + 1);
        It.WhenHolds = Read.JumpWhenHolds ? Jumped : OnWards;
        It.WhenNot = Read.JumpWhenHolds ? OnWards : Jumped;
    }

  private:
    Way JumpTo(Number From) {
        const Number Line = LineOf(Raw[Begin + From].Target);
        if (Line == NoNumber)
            return ExitBy(From);
        return Resolve(Line);
    }

    // Follows lines that are no statements and jumps until a statement, the
    // end of the handler, a jump out of it, or a loop of jumps.
    Way Resolve(std::size_t Line) {
        if (const std::optional<Way> Found = Side.Reached(Line))
            return *Found;
        return Side.Follow(
            Line,
            [this](const ReadLine& Read, std::size_t At, Way& Found) -> std::optional<std::size_t> {
                if (Read.What == Role::Pass)
                    return At + 1;
                const Number To = LineOf(Raw[Begin + At].Target);
                if (To == NoNumber) {
                    Found = ExitBy(At);
                    return std::nullopt;
                }
                return To;
            });
    }

    const RawListing& Raw;
    const OffsetIndex& Index;
    std::size_t Begin;
    std::size_t End;
    bool Rising = true; // every line has an offset, each above the one before
    // By offset from First, the line there, when the table is made.
    static constexpr std::uint32_t NoLine = ~std::uint32_t{0};
    std::int64_t First = 0;
    std::vector<std::uint32_t> LineAt;
    Handler Side;
    Number Next = 0; // the line of the next statement or test to take
};

// ---------------------------------------------------------------------------
// The tidied side

// A line of a tidied listing, read: its texts are kept as places in the
// line, so that the record of each line of a long handler takes 24 bytes.
struct TidiedLine {
    // A statement's text; a test's condition.
    std::uint32_t TextFrom = 0;
    std::uint32_t TextSize = 0;
    // The offset a jump, one-line IF or label names.
    std::uint32_t TargetFrom = 0;
    std::uint32_t TargetSize = 0;
    Role What = Role::Statement;
    bool JumpWhenHolds = false; // a one-line IF: jumps when the condition holds
    bool HitTest = false;       // the condition is "HITBY CharacterN", a joined hit test
    bool OneLine = false;       // IF c GOTO LabelXXXX
    // In its handler, an opener's ELSE line, or its ENDIF when it has no
    // ELSE; an ELSE's ENDIF.
    std::uint32_t Partner = NoPartner;
    static constexpr std::uint32_t NoPartner = ~std::uint32_t{0};

    // The texts, in the line read; each is a part of the line, or empty.
    std::string_view TextIn(std::string_view Line) const {
        return {Line.data() + TextFrom, TextSize};
    }
    std::string_view TargetIn(std::string_view Line) const {
        return {Line.data() + TargetFrom, TargetSize};
    }
    void SetText(std::string_view Line, std::string_view Text) {
        TextFrom = PlaceIn(Line, Text);
        TextSize = static_cast<std::uint32_t>(Text.size());
    }
    void SetTarget(std::string_view Line, std::string_view Target) {
        TargetFrom = PlaceIn(Line, Target);
        TargetSize = static_cast<std::uint32_t>(Target.size());
    }
    static std::uint32_t PlaceIn(std::string_view Line, std::string_view Part) {
        return Part.empty() ? 0 : static_cast<std::uint32_t>(Part.data() - Line.data());
    }
};
static_assert(sizeof(TidiedLine) == 24);

// The records of the lines of a tidied handler that the comparison reads
// more of than their role, in line order, and where each line's record is.
// Most lines of damaged code are bare statements, whose record would only
// repeat the line: a handler of 40,000 of them keeps a few hundred records
// of 24 bytes, and 4 bytes a line.
class TidiedReads {
  public:
    void Start(std::size_t Count) {
        // Room for as many records as a handler of a compiled game keeps.
        Records.clear();
        Records.reserve(std::min<std::size_t>(Count, 1024));
        At = std::make_unique_for_overwrite<std::uint32_t[]>(Count);
    }
    void Add(std::size_t Line, const TidiedLine& Read) {
        At[Line] = static_cast<std::uint32_t>(Records.size());
        Records.push_back(Read);
    }
    // The record of line Line, which has one.
    TidiedLine& operator[](std::size_t Line) { return Records[At[Line]]; }
    const TidiedLine& operator[](std::size_t Line) const { return Records[At[Line]]; }

  private:
    std::vector<TidiedLine> Records;
    std::unique_ptr<std::uint32_t[]> At; // by line, its record, for a line that has one
};

void ReadTest(TidiedLine& Read, std::string_view Line, std::string_view Condition) {
    const TestCondition Test = ReadCondition(Condition);
    Read.SetText(Line, Test.Word);
    Read.JumpWhenHolds = !Test.Negated; // for one-line IFs; an opener runs its block instead
    Read.HitTest = Test.Word.starts_with("HITBY ");
}

// Reads a shown line by the one grammar of listing lines into Read, a record
// as it is made.
void ReadTidiedLine(std::string_view Line, TidiedLine& Read) {
    const ListingLine Listed = ReadListingLine(Line);
    Read.SetText(Line, Listed.Text);
    switch (Listed.Kind) {
    case LineKind::Empty:
        Read.What = Role::Pass;
        break;
    case LineKind::Label:
        Read.What = Role::Label;
        Read.SetTarget(Line, TargetOfName(Listed.Word));
        break;
    case LineKind::EndIf:
        Read.What = Role::EndIf;
        break;
    case LineKind::Else:
        Read.What = Role::Else;
        break;
    case LineKind::Goto:
        Read.What = Role::Jump;
        Read.SetTarget(Line, TargetOfName(Listed.Target));
        break;
    case LineKind::IfGoto:
        Read.What = Role::Test;
        Read.OneLine = true;
        Read.SetTarget(Line, TargetOfName(Listed.Target));
        ReadTest(Read, Line, Listed.Word);
        break;
    case LineKind::If:
        Read.What = Role::Opener;
        ReadTest(Read, Line, Listed.Word);
        break;
    default: // a statement, END, a bare IF HITBY, any other line
        Read.What = Role::ReadStatement;
        break;
    }
}

// What the tidied handler says, or where its blocks do not nest.
class TidiedSide {
  public:
    TidiedSide(std::span<const ShownLine> Handler, const RawSide& Raw)
        : Lines(Handler), Code(Raw) {}

    // False, with the reason, when the blocks do not nest; the lines after
    // the one that says so are then left unread, and nothing reads them.
    bool Read(std::string& Why, std::size_t& BadLine) {
        const std::size_t Count = Lines.size();
        ReadLine* Out = Side.Start(Count);
        Reads.Start(Count);
        std::uint32_t Items = 0;
        // The openers, then their ELSE lines, of open blocks.
        struct OpenBlock {
            Number Line;
            bool HasElse;
        };
        std::vector<OpenBlock> Open;
        for (std::size_t i = 0; i < Count; ++i) {
            // A bare statement, END, ENDIF or ELSE is its whole text; only
            // other lines need the full read.
            const std::string_view Text = Lines[i].Text;
            const std::optional<LineKind> Bare = BareLineKind(Text);
            if (Bare == LineKind::Statement || Bare == LineKind::End) {
                Handler::Read(Out[i], Role::Statement, 1, Items);
                continue;
            }
            TidiedLine Tidied;
            if (Bare) {
                Tidied.SetText(Text, Text);
                Tidied.What = *Bare == LineKind::EndIf ? Role::EndIf : Role::Else;
            } else {
                ReadTidiedLine(Text, Tidied);
            }
            // IF HITBY CharacterN stands for IF HITBY and the comparison.
            Handler::Read(Out[i], Tidied.What, HasItems(Tidied.What) ? (Tidied.HitTest ? 2 : 1) : 0,
                          Items);
            // Only the lines that the comparison reads more of than their
            // role keep their record: a statement that is not bare, a test,
            // a jump, an opener or ELSE line and its partner.
            switch (Tidied.What) {
            case Role::Label:
                ByTarget.push_back({Tidied.TargetIn(Text), i});
                LabelLines.push_back(i);
                break;
            case Role::Opener:
                Reads.Add(i, Tidied);
                Open.push_back({i, false});
                break;
            case Role::Else:
                if (Open.empty() || Open.back().HasElse) {
                    Why = Open.empty() ? "ELSE with no IF open" : "a second ELSE in one IF";
                    BadLine = i;
                    return false;
                }
                Reads.Add(i, Tidied);
                Reads[Open.back().Line].Partner = static_cast<std::uint32_t>(i);
                Open.back() = {i, true};
                break;
            case Role::EndIf:
                if (Open.empty()) {
                    Why = "ENDIF with no IF open";
                    BadLine = i;
                    return false;
                }
                Reads[Open.back().Line].Partner = static_cast<std::uint32_t>(i);
                Open.pop_back();
                break;
            case Role::Pass:
                break;
            default:
                Reads.Add(i, Tidied);
                break;
            }
        }
        Side.Items = Items;
        std::stable_sort(ByTarget.begin(), ByTarget.end(),
                         [](const LabelAt& A, const LabelAt& B) { return A.Target < B.Target; });
        if (!Open.empty()) {
            Why = "IF with no ENDIF in its handler";
            // The opener of the innermost block left open.
            Number Opener = Open.back().Line;
            while (Side.Lines[Opener].What == Role::Else)
                Opener = OpenerOf(Opener);
            BadLine = Opener;
            return false;
        }
        return true;
    }

    Number ItemCount() const { return Side.Items; }
    Way Entry() { return Resolve(0); }
    Way After(std::size_t Line) { return Resolve(Line + 1); }
    std::string_view ExitTarget(const Way& W) const { return TargetOf(W.Index); }

    // Calls Visit(Line, Name) for each label line, in order.
    template <class Visitor> void ForEachLabel(Visitor&& Visit) const {
        for (const Number i : LabelLines)
            Visit(i, WithoutLeadingBlanks(Lines[i].Text).substr(6));
    }

    // As RawSide's.
    std::span<const ReadLine> LinesRead() const { return Side.Lines; }
    std::string_view StatementText(std::size_t Line) const {
        if (Side.Lines[Line].What == Role::Statement)
            return Lines[Line].Text;
        return Reads[Line].TextIn(Lines[Line].Text);
    }
    Number& NextLine() { return Next; }

    // The next statement or test, in order, with its ways on.
    void Take(Item& It) {
        Next = Side.NextWithItems(Next);
        const ReadLine& Line = Side.Lines[Next];
        if (Line.What == Role::Statement || Line.What == Role::ReadStatement) {
            const Number i = Next++;
            It.IsTest = false;
            It.Text = StatementText(i);
            It.Next = !IsText(It.Text, "END") ? Resolve(i + 1) : Way{};
            return;
        }
        const TidiedLine& Read = Reads[Next];
        if (Read.HitTest && Part == 0) { // IF HITBY runs on to its comparison
            ++Part;
            It.IsTest = false;
            It.Text = "IF HITBY";
            It.Next = {Way::To::Statement, Line.First + 1};
            return;
        }
        const Number i = Next++;
        Part = 0;
        It.IsTest = true;
        It.Text = Read.TextIn(Lines[i].Text);
        It.HitTestCondition = Read.HitTest;
        if (Read.OneLine) {
            const Way Jumped = JumpTo(TargetOf(i), i);
            const Way OnWards = Resolve(i + 1);
            It.WhenHolds = Read.JumpWhenHolds ? Jumped : OnWards;
            It.WhenNot = Read.JumpWhenHolds ? OnWards : Jumped;
            return;
        }
        const Way Block = Resolve(i + 1);
        const Way Past = Resolve(std::size_t{Read.Partner} + 1);
        // "IF c" runs its block when c holds; "IF NOT c" when it does not.
        It.WhenHolds = Read.JumpWhenHolds ? Block : Past;
        It.WhenNot = Read.JumpWhenHolds ? Past : Block;
    }

  private:
    std::string_view TargetOf(Number Line) const { return Reads[Line].TargetIn(Lines[Line].Text); }

    // The opener whose ELSE line is Else.
    Number OpenerOf(Number Else) const {
        for (Number i = 0; i < Else; ++i)
            if (Side.Lines[i].What == Role::Opener && Reads[i].Partner == Else)
                return i;
        return Else;
    }

    // The label line a jump to Target goes to: the first in this handler,
    // when Target is one of its statements; a jump to any other target, or to
    // a statement with no label line here, leaves the handler.
    Number LabelFor(std::string_view Target) const {
        if (Code.LineOf(LabelTarget(Target)) == NoNumber)
            return NoNumber;
        const auto Found =
            std::lower_bound(ByTarget.begin(), ByTarget.end(), Target,
                             [](const LabelAt& L, std::string_view T) { return L.Target < T; });
        return Found == ByTarget.end() || Found->Target != Target ? NoNumber : Found->Line;
    }

    Way JumpTo(std::string_view Target, Number From) {
        const Number Label = LabelFor(Target);
        if (Label == NoNumber)
            return ExitBy(From);
        return Resolve(Label + 1);
    }

    Way Resolve(std::size_t Line) {
        if (const std::optional<Way> Found = Side.Reached(Line))
            return *Found;
        return Side.Follow(
            Line,
            [this](const ReadLine& Read, std::size_t At, Way& Found) -> std::optional<std::size_t> {
                if (Read.What == Role::Else)
                    return Reads[At].Partner + std::size_t{1}; // past the ENDIF
                if (Read.What != Role::Jump)
                    return At + 1;
                const Number Label = LabelFor(TargetOf(At));
                if (Label == NoNumber) {
                    Found = ExitBy(At);
                    return std::nullopt;
                }
                return Label + std::size_t{1};
            });
    }

    std::span<const ShownLine> Lines;
    const RawSide& Code;
    Handler Side;
    TidiedReads Reads; // the lines read once, as needed
    // The label lines by target, each target's in line order: the first is
    // the one a jump goes to.
    struct LabelAt {
        std::string_view Target;
        Number Line;
    };
    std::vector<LabelAt> ByTarget;
    std::vector<Number> LabelLines; // in order
    Number Next = 0;                // the line of the next statement or test to take
    Number Part = 0;                // of a hit test's line: 1 once its IF HITBY is taken
};

// ---------------------------------------------------------------------------
// Comparing

class Comparer {
  public:
    Comparer(const RawListing& Listing, const HandlerLines& Where, const OffsetIndex& Index,
             std::span<const ShownLine> Handler)
        : Raw(Listing), Tidied(Handler), Code(Listing, Index, Where), Tidy(Handler, Code) {}

    // True, with the parting filled in, when the handlers part.
    bool Parts(FlowParting& Parting) {
        std::string Why;
        std::size_t BadLine = 0;
        if (!Tidy.Read(Why, BadLine)) {
            Parting.Statement = 0;
            Parting.Why = Why + ": " + std::string(Tidied[BadLine].Indent, ' ') +
                          std::string(Tidied[BadLine].Text);
            return true;
        }
        Mine = Code.ItemCount();
        const Number Theirs = Tidy.ItemCount();
        const auto Part = [&](std::size_t k, std::string Reason) {
            Parting.Statement = k;
            if (k < Mine)
                Parting.Line = RawWhole(Code.ListingLine(k));
            Parting.Why = std::move(Reason);
            return true;
        };
        if (const Way A = Code.Entry(), B = Tidy.Entry(); !Same(A, B))
            return Part(0, "the code starts at " + ShowMine(A) + ", the tidied listing at " +
                               ShowTheirs(B));
        const Number Common = std::min(Mine, Theirs);
        Item A;
        Item B;
        for (Number k = 0; k < Common; ++k) {
            k = PairPlainStatements(k, Common);
            if (k == Common)
                break;
            Code.Take(A);
            Tidy.Take(B);
            if (A.IsTest != B.IsTest ||
                (A.IsTest ? !SameCondition(A, B) : !SameText(A.Text, B.Text)))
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
            const Number At = Code.LineOf(LabelTarget(Name));
            const Way Here = Tidy.After(Line);
            if (At != NoNumber) {
                if (const Way There = Code.At(At); !Same(There, Here))
                    Parted =
                        Part(Here.Kind == Way::To::Statement ? Here.Index : Common,
                             "LABEL " + std::string(Name) + " stands before " + ShowTheirs(Here) +
                                 ", but 0x" + std::string(Target) + " is " + ShowMine(There));
            } else {
                Parted = Part(Here.Kind == Way::To::Statement ? Here.Index : Common,
                              "LABEL " + std::string(Name) + " stands before " + ShowTheirs(Here) +
                                  ", but 0x" + std::string(Target) + " is no statement of it");
            }
        });
        return Parted;
    }

  private:
    std::string RawWhole(std::size_t Line) const { return Raw.Whole(Line); }

    // Pairs the plain statements that both sides show alike, from statement
    // k on: two statements with the same text, each followed on its side by
    // a statement or test, lead alike, on to statement k + 1; so do two END
    // lines. Returns the first statement not so paired. Most statements of
    // damaged code are paired here, in local variables.
    Number PairPlainStatements(Number k, Number Common) {
        const std::span<const ReadLine> CodeLines = Code.LinesRead();
        const std::span<const ReadLine> TidiedLines = Tidy.LinesRead();
        std::size_t a = Code.NextLine();
        std::size_t b = Tidy.NextLine();
        for (; k < Common; ++k, ++a, ++b) {
            // Statements remain on both sides: a line of one lies ahead.
            while (!HasItems(CodeLines[a].What))
                ++a;
            while (!HasItems(TidiedLines[b].What))
                ++b;
            if (CodeLines[a].What != Role::Statement || TidiedLines[b].What != Role::Statement)
                break;
            // Within runs of statement lines on both sides each statement
            // leads on to the next: only the texts are compared, up to the
            // last pair of the shorter run. The code's runs are known; the
            // tidied side's lines are looked at one by one.
            const std::size_t Run =
                std::min({Code.StatementsFrom(a), Common - k, TidiedLines.size() - b});
            for (std::size_t Last = a + Run - 1;
                 a < Last && TidiedLines[b + 1].What == Role::Statement &&
                 SameText(Code.StatementText(a), Tidy.StatementText(b));
                 ++a, ++b)
                ++k;
            const std::string_view Text = Code.StatementText(a);
            if (!SameText(Text, Tidy.StatementText(b)))
                break;
            const bool RunOn = a + 1 < CodeLines.size() && HasItems(CodeLines[a + 1].What) &&
                               b + 1 < TidiedLines.size() && HasItems(TidiedLines[b + 1].What);
            if (!RunOn && !IsText(Text, "END"))
                break;
        }
        Code.NextLine() = a;
        Tidy.NextLine() = b;
        return k;
    }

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

    std::string Show(const Way& W, std::string_view ExitTarget) const {
        switch (W.Kind) {
        case Way::To::Statement:
            return "statement " + std::to_string(W.Index) + " (" +
                   (W.Index < Mine ? RawWhole(Code.ListingLine(W.Index)) : std::string()) + ")";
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
    std::string ShowMine(const Way& W) const {
        return Show(W, W.Kind == Way::To::Exit ? Code.ExitTarget(W) : "");
    }
    std::string ShowTheirs(const Way& W) const {
        return Show(W, W.Kind == Way::To::Exit ? Tidy.ExitTarget(W) : "");
    }

    const RawListing& Raw;
    std::span<const ShownLine> Tidied;
    RawSide Code;
    TidiedSide Tidy;
    Number Mine = 0;
};

} // namespace

std::int64_t LabelTarget(std::string_view Name) {
    const std::string_view Digits = TargetOfName(Name);
    if (Digits.size() < 4 || (Digits.size() > 4 && Digits[0] == '0'))
        return NoOffset;
    return HexValue(Digits);
}

bool HandlerParts(const RawListing& Raw, const OffsetIndex& Index, const HandlerLines& Code,
                  std::span<const ShownLine> Tidied, FlowParting& Parting) {
    return Comparer(Raw, Code, Index, Tidied).Parts(Parting);
}

std::vector<TidiedHandler> FindTidiedHandlers(std::span<const ShownLine> Lines) {
    std::vector<TidiedHandler> Found;
    std::string_view Character;
    bool Open = false;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const std::string_view Line = Lines[i].Text;
        // Only a DEFINE, NAME or separator line begins or ends a handler: most
        // lines are told by their length.
        const bool Short = Line.size() < 5;
        if (Short ? Line.empty() || Line[0] != '-'
                  : Line[0] != 'D' && Line[0] != 'N' && Line[0] != '-')
            continue;
        if (Open && (BeginsWith(Line, "DEFINE") || Line[0] == '-')) {
            Found.back().End = i;
            Open = false;
        }
        if (BeginsWith(Line, "NAME "))
            Character = Line.substr(5);
        if (IsText(Line, "DEFINE ACTION") || IsText(Line, "DEFINE HITS")) {
            Found.push_back(
                {i + 1, Lines.size(), std::string(Character) + " " + std::string(Line.substr(7))});
            Open = true;
        }
    }
    return Found;
}

namespace {

// A label line outside every handler must name an offset that no handler
// lists.
std::optional<FlowParting> LabelOutsideHandlers(std::span<const ShownLine> Tidied,
                                                const std::vector<TidiedHandler>& Handlers,
                                                const OffsetIndex& Index) {
    std::size_t Next = 0;
    for (std::size_t i = 0; i < Tidied.size(); ++i) {
        while (Next < Handlers.size() && Handlers[Next].End <= i)
            ++Next;
        if (Next < Handlers.size() && i >= Handlers[Next].Begin)
            continue;
        const std::string_view Line = Tidied[i].Text;
        if (!Line.starts_with("LABEL ") || !Index.Holds(LabelTarget(Line.substr(6))))
            continue;
        FlowParting Parting;
        Parting.Handler = Next;
        Parting.Name = "outside the handlers";
        Parting.Line = std::string(Line);
        Parting.Why = "the label stands outside every handler, but 0x" +
                      std::string(TargetOfName(Line.substr(6))) + " is a statement of one";
        Parting.Global = true;
        return Parting;
    }
    return std::nullopt;
}

// A jump that leaves its handler for a statement of another must find a
// label line of that offset; each label line stands before its own
// statement, as its handler's check has seen. The first jump of a handler
// that finds none.
std::optional<FlowParting> JumpToNoLabel(std::span<const ShownLine> Tidied,
                                         const TidiedHandler& Handler,
                                         const std::vector<std::string_view>& Labels,
                                         const RawListing& Raw, const OffsetIndex& Index,
                                         const std::vector<HandlerLines>& RawHandlers) {
    for (std::size_t i = Handler.Begin; i < Handler.End; ++i) {
        TidiedLine Read;
        ReadTidiedLine(Tidied[i].Text, Read);
        if (Read.What != Role::Jump && !(Read.What == Role::Test && Read.OneLine))
            continue;
        const std::string_view Named = Read.TargetIn(Tidied[i].Text);
        const std::int64_t Target = LabelTarget(Named);
        if (!Index.Holds(Target) || std::binary_search(Labels.begin(), Labels.end(), Named))
            continue;
        const std::size_t At = Index.Find(Target, 0, Raw.size());
        const auto There =
            std::find_if(RawHandlers.begin(), RawHandlers.end(),
                         [At](const HandlerLines& H) { return At >= H.Begin && At < H.End; });
        FlowParting Parting;
        Parting.Name = Handler.Name;
        Parting.Why.append("\"")
            .append(Tidied[i].Text)
            .append("\" jumps to 0x")
            .append(Named)
            .append(There == RawHandlers.end() ? ", a line outside the handlers"
                                               : ", a statement of " + There->Name)
            .append(", where no label line stands");
        return Parting;
    }
    return std::nullopt;
}

} // namespace

FlowVerdict CheckControlFlow(const Listing& RawLines, const Listing& TidiedLines) {
    const RawListing Raw(RawLines);
    std::vector<ShownLine> Tidied;
    Tidied.reserve(TidiedLines.size());
    for (const std::string& Line : TidiedLines) {
        ShownLine Shown;
        Shown.Text = WithoutLeadingBlanks(Line);
        Shown.Indent = static_cast<std::uint32_t>(Line.size() - Shown.Text.size());
        Tidied.push_back(Shown);
    }
    return CheckControlFlow(Raw, Tidied);
}

FlowVerdict CheckControlFlow(const RawListing& Raw, std::span<const ShownLine> Tidied) {
    const OffsetIndex Index(Raw);
    const std::vector<HandlerLines> RawHandlers = FindHandlers(Raw);
    const std::vector<TidiedHandler> TidiedHandlers = FindTidiedHandlers(Tidied);
    std::vector<std::string_view> Labels;
    for (const ShownLine& Line : Tidied)
        if (Line.Text.starts_with("LABEL "))
            Labels.push_back(TargetOfName(Line.Text.substr(6)));
    std::sort(Labels.begin(), Labels.end());

    FlowVerdict Verdict;
    Verdict.Handlers = RawHandlers.size();
    const std::size_t Common = std::min(RawHandlers.size(), TidiedHandlers.size());
    for (std::size_t h = 0; h < Common; ++h) {
        const TidiedHandler& T = TidiedHandlers[h];
        FlowParting Parting;
        std::optional<FlowParting> Parted;
        if (HandlerParts(Raw, Index, RawHandlers[h], Tidied.subspan(T.Begin, T.End - T.Begin),
                         Parting))
            Parted = std::move(Parting);
        else
            Parted = JumpToNoLabel(Tidied, T, Labels, Raw, Index, RawHandlers);
        if (!Parted)
            continue;
        Parted->Handler = h;
        Parted->Name = RawHandlers[h].Name;
        Verdict.Partings.push_back(std::move(*Parted));
    }
    if (RawHandlers.size() != TidiedHandlers.size()) {
        FlowParting Parting;
        Parting.Handler = Common;
        Parting.Name =
            Common < RawHandlers.size() ? RawHandlers[Common].Name : TidiedHandlers[Common].Name;
        Parting.Why = "the tidied listing has " + std::to_string(TidiedHandlers.size()) +
                      " handlers, the code " + std::to_string(RawHandlers.size());
        Parting.Global = true;
        Verdict.Partings.push_back(std::move(Parting));
    }
    if (std::optional<FlowParting> Outside = LabelOutsideHandlers(Tidied, TidiedHandlers, Index))
        Verdict.Partings.push_back(std::move(*Outside));
    return Verdict;
}

std::string Describe(const FlowParting& Parting) {
    std::string Text = Parting.Name + ": ";
    if (!Parting.Line.empty())
        Text += "at statement " + std::to_string(Parting.Statement) + " (" + Parting.Line + "): ";
    return Text + Parting.Why;
}

} // namespace vo::tidy
