#include "tidy/Passes.h"

#include "common/ListingGrammar.h"
#include "common/Text.h"

#include <algorithm>
#include <utility>

namespace vo::tidy {

namespace {

constexpr std::string_view EndIfText = "ENDIF";
constexpr std::string_view ElseText = "ELSE";

// Appends Text to Out with every occurrence of From, left to right, without
// overlap and without regard to letter case, replaced by To.
void AppendReplacedFolded(std::string& Out, std::string_view Text, std::string_view From,
                          std::string_view To) {
    std::size_t Copied = 0; // Text before this is in Out
    const char First = LowerAscii(From[0]);
    for (std::size_t i = 0; i + From.size() <= Text.size();) {
        if (LowerAscii(Text[i]) == First && EqualFolded(Text.substr(i, From.size()), From)) {
            Out.append(Text.substr(Copied, i - Copied)).append(To);
            i += From.size();
            Copied = i;
        } else {
            ++i;
        }
    }
    Out.append(Text.substr(Copied));
}

// A line that closes every block open before it: a DEFINE line or a
// separator.
inline bool EndsSection(const Line& L) {
    return L.What == Form::Raw && (EndsHandler(L.From) || BeginsWith(L.Text, "DEFINE"));
}

// A line that pass 8 puts an empty line before: a DEFINE line or a label
// line.
inline bool SpacedBefore(const Line& L) {
    return (EndsSection(L) && !L.Is(Kind::Separator)) || L.What == Form::Label;
}

// A line that stands at the margin: a header, DEFINE or separator line.
// Ends tells whether it is a DEFINE line or separator (EndsSection).
bool IsMargin(const Line& L, bool Ends) {
    return Ends ||
           (L.What == Form::Raw && (BeginsWith(L.Text, "NAME") || BeginsWith(L.Text, "Author")));
}

// A raw line as the passes begin with it, written into L, a line as it is
// made.
void SetUnchanged(Line& L, const RawLine& Raw) {
    L.Text = Raw.Text;
    L.SetOffset(Raw.Offset);
    if (Raw.IsJump()) // no other line has a target
        L.SetTarget(Raw.Target);
    L.From = Raw.What;
}

Line Unchanged(const RawLine& Raw) {
    Line L;
    SetUnchanged(L, Raw);
    return L;
}

// Passes 7 and 8, balancing and indentation, over the lines as they come.
//
// Pass 7: a line that opens a block adds one to the depth, an ENDIF line
// takes one away or goes when no block is open, and the blocks still open
// are closed before each DEFINE line, separator and the last line. A label
// line closes no block: ENDIF lines directly after a run of label lines
// move before the run.
//
// Pass 8: statements stand two blanks in, two more for each block open
// around them; ELSE and ENDIF lines stand with the line that opened their
// block; header, DEFINE and label lines at the margin, and an empty line
// before each DEFINE and label line. A label line leaves the indent of the
// lines after it alone.
class Layout {
  public:
    explicit Layout(std::vector<Line>& Into) : Out(Into) {}
    // Takes a raw line the passes left as it was when it is a plain
    // statement or byte, one that opens no block and stands not at the
    // margin, while no label line waits (the first letter of its text tells
    // it begins no DEFINE, NAME or Author): then it is indented at once.
    // Returns whether it took the line.
    bool TakePlain(const RawLine& R) {
        if ((R.What != Kind::Statement && R.What != Kind::Byte) || R.Text.empty() ||
            R.Text[0] == 'D' || R.Text[0] == 'N' || R.Text[0] == 'A' || !Labels.empty())
            return false;
        WidthBefore = Width;
        LastSpaced = false;
        Line& L = Out.emplace_back();
        SetUnchanged(L, R);
        if (Width > 0)
            L.Indent = static_cast<std::uint32_t>(Width);
        return true;
    }
    void Take(const Line& L) {
        if (L.What == Form::Label) {
            Labels.push_back(L);
            return;
        }
        if (L.What != Form::EndIf && !Labels.empty())
            PlaceLabels();
        Balance(L);
    }
    // After the last line: the blocks still open close before it.
    void Finish() {
        PlaceLabels();
        if (Depth == 0)
            return;
        Line Last = Out.back();
        Last.Indent = 0;
        Out.resize(Out.size() - (LastSpaced ? 2 : 1));
        Width = WidthBefore;
        CloseBlocks();
        Indent(Last, EndsSection(Last));
    }

  private:
    void PlaceLabels() {
        for (const Line& L : Labels)
            Balance(L);
        Labels.clear();
    }

    // Pass 7.
    void Balance(const Line& L) {
        if (L.Is(Kind::DefineType))
            Depth = 0;
        if (L.What == Form::Opener)
            ++Depth;
        if (L.What == Form::EndIf) {
            if (Depth == 0)
                return;
            --Depth;
        }
        const bool Ends = EndsSection(L);
        if (Ends)
            CloseBlocks();
        Indent(L, Ends);
    }
    void CloseBlocks() {
        for (; Depth > 0; --Depth)
            Indent(Line::Added(Form::EndIf, EndIfText), false);
    }

    // Pass 8. Ends tells whether L is a DEFINE line or separator.
    void Indent(const Line& L, bool Ends) {
        WidthBefore = Width;
        LastSpaced = (Ends && !L.Is(Kind::Separator)) || L.What == Form::Label;
        if (LastSpaced)
            Out.push_back(Line::Added(Form::Empty));
        Out.push_back(L);
        if (IsMargin(L, Ends)) {
            Width = 2;
        } else if (L.What != Form::Label) {
            if (L.What == Form::EndIf)
                Width -= 2;
            const std::int64_t Blanks = L.What == Form::Else ? Width - 2 : Width;
            if (Width > 0 && Blanks > 0)
                Out.back().Indent = static_cast<std::uint32_t>(Blanks);
            if (L.What == Form::Opener)
                Width += 2;
        }
    }

    std::vector<Line>& Out;
    std::size_t Depth = 0;    // of pass 7
    std::int64_t Width = 2;   // of pass 8
    std::vector<Line> Labels; // a run of label lines, held back past the ENDIF lines after it
    // Of the line written last: the width before it, and whether an empty
    // line stands before it.
    std::int64_t WidthBefore = 2;
    bool LastSpaced = false;
};

// The passes' working state. Passes 1 to 3 rewrite only the lines that jump
// or take part in a hit test (the raw listing's flow lines): each has a
// line of its own here, and every other raw line stays as it was read. The
// lines the passes put before raw lines go into one pool. A pass always puts
// a line directly before the first of the lines already there, or directly
// before a label line at their front, so the lines before a raw line are
// chained first to last from the one put last.
class Passes {
  public:
    Passes(const RawListing& Listing, const OffsetIndex& Offsets,
           const std::vector<bool>& ExplicitSections)
        : Raw(Listing), Index(Offsets), Explicit(ExplicitSections), At(Listing.FlowLines()),
          Front(Listing.size(), None) {
        Flow.reserve(At.size());
        for (const RawListing::FlowLine F : At)
            SetUnchanged(Flow.emplace_back(), Raw[F.Line]);
    }

    // Pass 1, conditional jumps. A conditional jump to a statement ahead in
    // its own handler opens a block: its condition is inverted, its jump
    // goes, and an ENDIF line goes before the target. Any other keeps its
    // jump. Then an IF HITBY line and the comparison after it become one
    // condition; the IF HITBY line is emptied but keeps its offset, so that a
    // jump to the hit test lands before the joined condition.
    void Pass1() {
        for (std::size_t f = 0; f < At.size(); ++f) {
            const std::size_t i = At[f].Line;
            Line& L = Flow[f];
            // The line before, when it is an IF HITBY line: a flow line too.
            const bool AfterHitTest =
                f >= 1 && At[f - 1].Line + 1 == i && Flow[f - 1].Is(Kind::HitTest);
            if ((!L.Is(Kind::Conditional) && !AfterHitTest) || !Rewrites(f))
                continue;
            if (L.Is(Kind::Conditional)) {
                const std::size_t j = TargetAhead(f);
                if (j != NotFound) {
                    L.Text = Out.Keep(InvertedHead(Raw[i]));
                    L.What = Form::Opener;
                    Put(j, Line::Added(Form::EndIf, EndIfText, Raw[i].Target), At[f].Section);
                }
            }
            if (AfterHitTest && Front[i] == None && L.Text.starts_with("IF CONTENTS")) {
                Scratch.clear();
                AppendReplacedFolded(Scratch, L.Text, "CONTENTS", "HITBY");
                L.Text = Out.Keep(Scratch);
                L.SetOffset(Raw[i - 1].Offset);
                Flow[f - 1].What = Form::Empty;
            }
        }
    }

    // Pass 2, labels. Every jump still in a line names its target as a
    // label, and the label line goes before the first line of the listing at
    // the target, once. A target that no line holds gets no label line.
    void Pass2() {
        for (std::size_t f = 0; f < At.size(); ++f) {
            const std::size_t i = At[f].Line;
            Line& L = Flow[f];
            if (!L.NamesLabel())
                continue;
            if (!Rewrites(f)) {
                if (!LeavesHandler(f))
                    continue;
            } else {
                L.Text = KeepWithLabelName(Out.Made, L.Text, Raw[i].TargetDigits);
            }
            const std::int64_t Target = L.Target();
            const std::size_t k = Index.Find(Target, 0, Raw.size());
            if (k == Raw.size())
                continue;
            if (Front[k] == None || !IsLabelOf(Pool[Front[k]].L, Target))
                Put(k, LabelLine(Target), SectionOf(k, f));
        }
    }

    // Pass 3, else-parts. A jump directly followed by the ENDIF line of the
    // block it ends, whose label line stands ahead in its own handler, jumps
    // over an else-part: the ENDIF line becomes ELSE, the jump goes, and an
    // ENDIF line goes before the label line.
    void Pass3() {
        for (std::size_t f = 0; f < At.size(); ++f) {
            const std::size_t i = At[f].Line;
            if (i + 1 >= Raw.size() || !Flow[f].Is(Kind::Jump) || Front[i + 1] == None ||
                !Rewrites(f))
                continue;
            // The ENDIF line of a block that pass 1 closed there: it carries the
            // target of its conditional.
            Line& Next = Pool[Front[i + 1]].L;
            if (Next.What != Form::EndIf || Next.Target() == NoOffset)
                continue;
            const std::size_t k = LabelAhead(f, Flow[f].Target());
            if (k == NotFound)
                continue;
            Flow[f].What = Form::Empty;
            Next.What = Form::Else;
            Next.Text = ElseText;
            Put(k, Line::Added(Form::EndIf, EndIfText), At[f].Section);
        }
    }

    // Passes 4 to 8. Passes 4 to 6, prefixes, unused labels and empty
    // lines: the lines in order (their offset prefixes were never part of
    // their text), without the label lines that no jump names, the UNKNOWN
    // COMMAND lines and the empty lines; passes 7 and 8 write the finished
    // list from them, a line at a time. With a Sink, each section's lines go
    // to it as soon as the line that begins the next one is laid out (no
    // pass changes a line before it then), and only they are kept.
    PassedListing Lay(const SectionSink* Sink) && {
        DropUnused();
        const std::vector<std::size_t> Rooms = RoomBySection();
        if (Sink == nullptr) {
            std::size_t Lines = 0;
            for (const std::size_t R : Rooms)
                Lines += R;
            Out.Lines.reserve(Lines);
        } else {
            Out.Lines.reserve(Rooms[0] + 2);
        }
        Layout Laid(Out.Lines);
        std::size_t f = 0;
        const std::vector<Section>& Parts = Raw.Sections();
        for (std::size_t s = 0; s < Parts.size(); ++s) {
            if (s > 0) { // the DEFINE line or separator that begins the section
                Take(Parts[s].Begin - 1, f, Laid);
                if (Sink != nullptr)
                    Hand(*Sink, s - 1, Out.Lines.size() - 1, Rooms[s] + 2);
            }
            if (Explicit[s]) {
                for (std::size_t k = Parts[s].Begin; k < Parts[s].End; ++k)
                    Take(k, f, Laid, true);
                continue;
            }
            for (std::size_t k = Parts[s].Begin; k < Parts[s].End; ++k) {
                // Most lines are plain statements that no pass put a line
                // before: they go straight into the layout.
                const bool Flows = f < At.size() && At[f].Line == k;
                if (Flows || Front[k] != None || !Laid.TakePlain(Raw[k]))
                    Take(k, f, Laid);
            }
        }
        Laid.Finish();
        if (Sink != nullptr) {
            Hand(*Sink, Parts.size() - 1, Out.Lines.size(), 0);
            Out.Lines = {};
        }
        Pool = {};
        Front = {};
        Flow = {};
        return std::move(Out);
    }

    // The lines of passes 1 to 3 with their prefixes, for tests.
    Listing Text() const {
        Listing Lines;
        std::size_t f = 0;
        for (std::size_t k = 0; k < Raw.size(); ++k) {
            for (std::uint32_t p = Front[k]; p != None; p = Pool[p].Next)
                Lines.push_back(Shown(Pool[p].L));
            const Line L = f < At.size() && At[f].Line == k ? Flow[f++] : Unchanged(Raw[k]);
            if (L.What == Form::Empty && Raw[k].What == Kind::HitTest)
                Lines.push_back(OffsetText(Raw[k].Offset) + ":"); // a joined hit test's first half
            else if ((L.What == Form::Raw || L.What == Form::Opener) && Raw[k].Offset != NoOffset)
                Lines.push_back(OffsetText(Raw[k].Offset) + ": " + std::string(L.Text));
            else
                Lines.push_back(Shown(L));
        }
        return Lines;
    }

  private:
    static constexpr std::size_t NotFound = ~std::size_t{0};

    // Whether the passes rewrite flow line f: any but a line of a handler
    // written with explicit jumps.
    bool Rewrites(std::size_t f) const { return !Explicit[At[f].Section]; }

    // Hands Sink the first Count lines laid out as those of section Done,
    // and keeps the rest (the line that begins the next section) with room
    // for Room lines.
    void Hand(const SectionSink& Sink, std::size_t Done, std::size_t Count, std::size_t Room) {
        std::vector<Line>& Lines = Out.Lines;
        Sink(LaidSection{Done, std::span(Lines).first(Count), Named, Out.Made});
        Lines.erase(Lines.begin(), Lines.begin() + static_cast<std::ptrdiff_t>(Count));
        Lines.reserve(Room);
    }

    // Marks the lines the passes rewrote or put in that go as empty: the
    // label lines that no jump names and the UNKNOWN COMMAND lines, and in
    // a handler written with explicit jumps all but what KeptExplicit keeps.
    // Notes the targets named.
    void DropUnused() {
        for (const Line& L : Flow)
            if (L.NamesLabel())
                Named.push_back(L.Target());
        std::sort(Named.begin(), Named.end());
        Named.erase(std::unique(Named.begin(), Named.end()), Named.end());
        for (Put_& P : Pool)
            if (P.L.What == Form::Label &&
                !std::binary_search(Named.begin(), Named.end(), P.L.Target()))
                P.L.What = Form::Empty;
        for (std::size_t f = 0; f < At.size(); ++f)
            if (Flow[f].Is(Kind::Skipped) || (!Rewrites(f) && !KeptExplicit(Flow[f].Text)))
                Flow[f].What = Form::Empty;
    }

    // The room the finished lines of each section take, the line that
    // begins it included: every line that stays, and an empty line before
    // each DEFINE and label line. Pass 7 adds an ENDIF line only for a block
    // left open at the end of its section, which the passes leave in no
    // listing the decompiler makes, and pass 8 an empty line before a
    // statement whose text begins with DEFINE, which the decompiler writes
    // none of: where they do, the listing grows.
    std::vector<std::size_t> RoomBySection() const {
        const auto Room = [](const Line& L) -> std::size_t {
            return L.What == Form::Empty ? 0 : SpacedBefore(L) ? 2 : 1;
        };
        const std::vector<Section>& Parts = Raw.Sections();
        std::vector<std::size_t> Lines(Parts.size(), 0);
        for (const Put_& P : Pool)
            Lines[P.Section] += Room(P.L);
        for (std::size_t f = 0; f < At.size(); ++f)
            Lines[At[f].Section] += Room(Flow[f]);
        // The raw lines that stay as they were read: of a section, all but
        // its flow lines and UNKNOWN COMMAND lines, or those KeptExplicit
        // keeps.
        std::size_t f = 0;
        for (std::size_t s = 0; s < Parts.size(); ++s) {
            const Section& S = Parts[s];
            if (s > 0)
                Lines[s] += Room(Unchanged(Raw[S.Begin - 1]));
            if (!Explicit[s]) {
                std::size_t FlowLines = 0;
                for (; f < At.size() && At[f].Line < S.End; ++f)
                    ++FlowLines;
                Lines[s] += S.End - S.Begin - FlowLines - S.Skipped;
                continue;
            }
            for (std::size_t k = S.Begin; k < S.End; ++k) {
                if (f < At.size() && At[f].Line == k)
                    ++f;
                else
                    Lines[s] += Raw[k].What != Kind::Skipped && KeptExplicit(Raw[k].Text);
            }
        }
        return Lines;
    }

    // Hands line k to the layout, after the lines put before it: the line
    // as the passes left it, or the raw line. Flow line f is the next one.
    // In a handler written with explicit jumps (InExplicit), its statements
    // are written anew from the raw listing, and the layout keeps only its
    // lines that tell where handlers begin and end.
    void Take(std::size_t k, std::size_t& f, Layout& Laid, bool InExplicit = false) const {
        for (std::uint32_t p = Front[k]; p != None; p = Pool[p].Next)
            if (Pool[p].L.What != Form::Empty)
                Laid.Take(Pool[p].L);
        if (f < At.size() && At[f].Line == k) {
            if (Flow[f].What != Form::Empty)
                Laid.Take(Flow[f]);
            ++f;
        } else if (Raw[k].What != Kind::Skipped && (!InExplicit || KeptExplicit(Raw[k].Text))) {
            Laid.Take(Unchanged(Raw[k]));
        }
    }

    static bool KeptExplicit(std::string_view Text) {
        return BeginsWith(Text, "DEFINE") || BeginsWith(Text, "-") || BeginsWith(Text, "NAME ");
    }

    // The section of raw line k, which is mostly that of flow line f.
    std::size_t SectionOf(std::size_t k, std::size_t f) const {
        const Section& Own = HandlerAt(f);
        return k >= Own.Begin && k < Own.End ? At[f].Section : Raw.SectionOf(k);
    }

    // The lines of the handler of flow line f: from the line after the
    // DEFINE line or separator before it up to the next one.
    const Section& HandlerAt(std::size_t f) const { return Raw.Sections()[At[f].Section]; }

    // The first raw line at Offset from line From on, before the end of
    // section H; H.End when there is none. A section whose offsets rise is
    // searched within itself.
    std::size_t FindIn(const Section& H, std::int64_t Offset, std::size_t From) const {
        return H.Rising ? FindRising(Raw, Offset, From, H.End) : Index.Find(Offset, From, H.End);
    }

    // The raw line at the target of conditional f ahead in its handler.
    std::size_t TargetAhead(std::size_t f) const {
        const std::int64_t Target = Raw[At[f].Line].Target;
        if (Target < 0)
            return NotFound;
        const Section& H = HandlerAt(f);
        const std::size_t j = FindIn(H, Target, At[f].Line + 1);
        return j == H.End ? NotFound : j;
    }

    // Whether jump f goes to a place its own handler does not list.
    bool LeavesHandler(std::size_t f) const {
        const Section& H = HandlerAt(f);
        const std::int64_t Target = Raw[At[f].Line].Target;
        return Target < 0 || FindIn(H, Target, H.Begin) == H.End;
    }

    // The raw line after jump f in its handler whose lines begin with the
    // label line of Target.
    std::size_t LabelAhead(std::size_t f, std::int64_t Target) const {
        if (Target < 0)
            return NotFound;
        const Section& H = HandlerAt(f);
        const std::size_t k = FindIn(H, Target, At[f].Line + 1);
        if (k == H.End)
            return NotFound;
        for (std::uint32_t p = Front[k]; p != None; p = Pool[p].Next)
            if (IsLabelOf(Pool[p].L, Target))
                return k;
        return NotFound;
    }

    static bool IsLabelOf(const Line& L, std::int64_t Target) {
        return L.What == Form::Label && L.Target() == Target;
    }

    Line LabelLine(std::int64_t Target) {
        return Line::Added(Form::Label, KeepLabelLine(Out.Made, Target), Target);
    }

    // Puts L before raw line k, of section Section.
    void Put(std::size_t k, Line L, std::size_t Section) {
        Pool.push_back({L, Front[k], static_cast<std::uint32_t>(Section)});
        Front[k] = static_cast<std::uint32_t>(Pool.size() - 1);
    }

    // "IF NOT c GOTO 0xXXXX" becomes "IF c", "IF c GOTO 0xXXXX" "IF NOT c".
    std::string_view InvertedHead(const RawLine& Line) {
        Scratch.clear();
        AppendOppositeTest(Scratch, Line.Condition(), !Line.JumpWhenHolds);
        return Scratch;
    }

    // A line as passes 1 to 3 leave it, with its offset prefix.
    static std::string Shown(const Line& L) {
        switch (L.What) {
        case Form::EndIf:
        case Form::Else:
            return L.Target() == NoOffset ? std::string(L.Text)
                                          : OffsetText(L.Target()) + ": " + std::string(L.Text);
        case Form::Label:
            return std::string(L.Text);
        case Form::Empty:
            return "";
        case Form::Raw:
        case Form::Opener:
            break;
        }
        return std::string(L.Text);
    }

    const RawListing& Raw;
    const OffsetIndex& Index;
    const std::vector<bool>& Explicit;           // by section
    const std::vector<RawListing::FlowLine>& At; // the raw line of each flow line
    std::vector<Line> Flow;                      // the flow lines as the passes leave them
    // The lines put before raw lines, each chained to the next one before
    // the same raw line; Front holds, by raw line, the first of its chain.
    struct Put_ {
        Line L;
        std::uint32_t Next;
        std::uint32_t Section; // of the raw line it stands before
    };
    static constexpr std::uint32_t None = ~std::uint32_t{0};
    std::vector<Put_> Pool;
    std::vector<std::uint32_t> Front;
    std::string Scratch; // a made text, before it is kept
    PassedListing Out;
    std::vector<std::int64_t> Named; // the targets the lines name, sorted
};

} // namespace

namespace {

constexpr std::int64_t MostOffset = UINT32_MAX;

} // namespace

OffsetIndex::OffsetIndex(const RawListing& Raw) : Listing(Raw), Rises(Raw.OffsetsRise()) {
    if (Rises) {
        const std::vector<Section>& Parts = Raw.Sections();
        for (std::size_t s = 0; s < Parts.size(); ++s)
            if (Parts[s].Rising && Parts[s].End > Parts[s].Begin)
                Rising.push_back(static_cast<std::uint32_t>(s));
        return;
    }
    Entries.reserve(Raw.size());
    for (std::size_t i = 0; i < Raw.size(); ++i)
        if (Raw[i].Offset >= 0 && Raw[i].Offset <= MostOffset)
            Entries.push_back(
                {static_cast<std::uint32_t>(Raw[i].Offset), static_cast<std::uint32_t>(i)});
    // The decompiler lists the offsets of each handler rising, so most of
    // the entries are in order already.
    if (!std::is_sorted(Entries.begin(), Entries.end()))
        std::sort(Entries.begin(), Entries.end());
}

std::size_t OffsetIndex::AtOrBelow(std::int64_t Offset) const {
    const std::vector<Section>& Parts = Listing.Sections();
    // The last section whose first offset is at or below Offset.
    const auto After = std::upper_bound(
        Rising.begin(), Rising.end(), Offset,
        [&](std::int64_t O, std::uint32_t s) { return O < Listing[Parts[s].Begin].Offset; });
    if (After == Rising.begin())
        return Missing;
    const Section& S = Parts[*(After - 1)];
    const auto Begin = Listing.Read().begin();
    const auto Past = std::upper_bound(
        Begin + static_cast<std::ptrdiff_t>(S.Begin), Begin + static_cast<std::ptrdiff_t>(S.End),
        Offset, [](std::int64_t O, const RawLine& L) { return O < L.Offset; });
    return static_cast<std::size_t>(Past - Begin) - 1;
}

std::size_t OffsetIndex::LineAt(std::int64_t Offset) const {
    const std::size_t k = AtOrBelow(Offset);
    return k != Missing && Listing[k].Offset == Offset ? k : Missing;
}

std::size_t OffsetIndex::Find(std::int64_t Offset, std::size_t From, std::size_t To) const {
    if (Offset < 0 || Offset > MostOffset)
        return To;
    if (Rises) {
        const std::size_t k = LineAt(Offset);
        return k != Missing && k >= From && k < To ? k : To;
    }
    const auto At = std::lower_bound(
        Entries.begin(), Entries.end(),
        Entry{static_cast<std::uint32_t>(Offset), static_cast<std::uint32_t>(From)});
    return At != Entries.end() && At->Offset == Offset && At->Line < To ? At->Line : To;
}

bool OffsetIndex::Holds(std::int64_t Offset) const {
    if (Offset < 0 || Offset > MostOffset)
        return false;
    if (Rises)
        return LineAt(Offset) != Missing;
    const auto At = std::lower_bound(Entries.begin(), Entries.end(),
                                     Entry{static_cast<std::uint32_t>(Offset), 0});
    return At != Entries.end() && At->Offset == Offset;
}

std::size_t OffsetIndex::Around(const RawListing& Raw, std::int64_t Offset) const {
    if (Offset < 0)
        return Missing;
    // The statements that begin at or before Offset, nearest first: a few
    // are enough, since statements are a few bytes long.
    constexpr int MostTries = 64;
    if (Rises) {
        std::size_t k = AtOrBelow(Offset);
        for (int Tries = 0; k != Missing && Tries < MostTries; ++Tries) {
            if (Offset < Raw[k].Offset + static_cast<std::int64_t>(Raw[k].Length))
                return k;
            do // the line with an offset before it
                k = k == 0 ? Missing : k - 1;
            while (k != Missing && Raw[k].Offset == NoOffset);
        }
        return Missing;
    }
    const auto Key = static_cast<std::uint32_t>(std::min(Offset, MostOffset));
    auto At = std::upper_bound(Entries.begin(), Entries.end(), Entry{Key, UINT32_MAX});
    for (int Tries = 0; At != Entries.begin() && Tries < MostTries; ++Tries) {
        --At;
        const RawLine& Line = Raw[At->Line];
        if (Offset < At->Offset + static_cast<std::int64_t>(Line.Length))
            return At->Line;
    }
    return Missing;
}

std::size_t FindRising(const RawListing& Raw, std::int64_t Offset, std::size_t From,
                       std::size_t To) {
    const auto Begin = Raw.Read().begin();
    const auto At = std::lower_bound(Begin + static_cast<std::ptrdiff_t>(From),
                                     Begin + static_cast<std::ptrdiff_t>(To), Offset,
                                     [](const RawLine& L, std::int64_t O) { return L.Offset < O; });
    const auto k = static_cast<std::size_t>(At - Begin);
    return k < To && At->Offset == Offset ? k : To;
}

PassedListing RunPasses(const RawListing& Raw, const OffsetIndex& Index,
                        const std::vector<bool>& ExplicitSections) {
    Passes P(Raw, Index, ExplicitSections);
    P.Pass1();
    P.Pass2();
    P.Pass3();
    return std::move(P).Lay(nullptr);
}

PassedListing RunPasses(const RawListing& Raw, const OffsetIndex& Index,
                        const std::vector<bool>& ExplicitSections, const SectionSink& Take) {
    Passes P(Raw, Index, ExplicitSections);
    P.Pass1();
    P.Pass2();
    P.Pass3();
    return std::move(P).Lay(&Take);
}

Listing RebuildBlocksText(const Listing& RawLines) {
    const RawListing Raw(RawLines);
    const OffsetIndex Index(Raw);
    const std::vector<bool> Explicit(Raw.Sections().size(), false);
    Passes P(Raw, Index, Explicit);
    P.Pass1();
    P.Pass2();
    P.Pass3();
    return P.Text();
}

} // namespace vo::tidy
