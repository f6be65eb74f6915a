// The tidy step: the passes, the check of what they built, and the handlers
// written with explicit jumps where the blocks would not keep the control
// flow.
#include "objects/TidyListing.h"

#include "objects/ExplicitJumps.h"
#include "objects/LabelSearch.h"
#include "objects/ListingStore.h"
#include "objects/RawLine.h"
#include "objects/TextLines.h"
#include "objects/TidyText.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vo {

namespace {

using Span = ListingStore::Span;
using Views = std::vector<std::string_view>;
using Lines = check::ListingLines;

// Runs of byte lines ("XXXX: HH", a byte that begins no statement, as the
// decompiler lists code it cannot read) that the passes only strip and
// indent: runs at offsets that no jump may name. The passes take each run as
// one line, its lines joined as they stand in the store's text, and the
// layout writes them again one by one with the indent of the run. A listing
// of damaged or foreign code is mostly such lines, so the passes' index then
// holds a fraction of them.
class InertRuns {
  public:
    InertRuns(const ListingStore& Store, const std::vector<Span>& Input)
        : Store(Store), ByteAt(Input.size()) {
        bool Pair = false;
        for (std::size_t k = 0; k < Input.size(); ++k) {
            ByteAt[k] = IsByteLine(Input[k]);
            Pair = Pair || (k > 0 && ByteAt[k] && ByteAt[k - 1]);
        }
        if (!Pair)
            return;
        Named.resize(0x10000);
        for (const Span Line : Input) {
            const std::string_view Text = Store.View(Line);
            // A line feed inside a line would read as a joint; a label line
            // already there, or one once its offset is gone, may be named by
            // any text, such as the offsets inside a joined run.
            if (Text.find('\n') != std::string_view::npos || tidy::BeginsWith(Text, "LABEL") ||
                (Text.size() > 4 && Text[4] == ':' &&
                 tidy::BeginsWith(tidy::TextOf(Text), "LABEL")))
                return;
            if (Text.find("GOTO") != std::string_view::npos)
                NameWindows(Text);
        }
        Usable = true;
    }

    // Input with each run of inert lines joined into one span, but the last
    // line of the run and of the listing; Input itself when nothing joins.
    std::vector<Span> Join(std::vector<Span> Input) const {
        if (!Usable || Input.size() < 3)
            return Input;
        // Joined in place: the joined list is never longer than the input.
        const std::size_t Last = Input.size() - 1;
        std::size_t To = 0;
        for (std::size_t k = 0; k < Last;) {
            std::size_t End = k + 1;
            if (Inert(Input, k)) {
                while (End < Last && Inert(Input, End) && Follows(Input[End - 1], Input[End]))
                    ++End;
                // The last inert line stays apart: the passes close open
                // blocks before the last line that they keep, which may be
                // it, as the lines after it may all go.
                End = std::max(k + 1, End - 1);
            }
            const Span First = Input[k];
            const Span Final = Input[End - 1];
            Input[To++] = {First.Begin, Final.Begin + Final.Size - First.Begin};
            k = End;
        }
        Input[To++] = Input[Last];
        if (To < Input.size()) {
            Input.resize(To);
            Input.shrink_to_fit();
        }
        return Input;
    }

  private:
    static bool IsHex(char C) { return tidy::HexDigitValue(C) >= 0; }
    // The value of a byte line's four offset digits.
    static std::uint16_t OffsetOf(std::string_view Line) {
        unsigned Value = 0;
        for (std::size_t k = 0; k < 4; ++k)
            Value = Value * 16 + static_cast<unsigned>(tidy::HexDigitValue(Line[k]));
        return static_cast<std::uint16_t>(Value);
    }

    // A line "XXXX: HH": no word a pass looks for fits in two digits.
    bool IsByteLine(Span Line) const {
        if (ListingStore::IsAdded(Line) || Line.Size != 8)
            return false;
        const std::string_view Text = Store.View(Line);
        return IsHex(Text[0]) && IsHex(Text[1]) && IsHex(Text[2]) && IsHex(Text[3]) &&
               Text[4] == ':' && Text[5] == ' ' && IsHex(Text[6]) && IsHex(Text[7]);
    }

    // Every four hexadecimal digits in a row in a line that jumps may be the
    // label text that a pass looks for at the start of a line. A pass reads
    // that text after the line's first "GOTO"; in a line that the first pass
    // takes for IF NOT, it reads it once the line's " NOT" words (in any
    // case, left to right) are gone, which only joins runs of digits.
    void NameWindows(std::string_view Text) {
        if (tidy::TextOf(Text).starts_with("IF NOT"))
            MarkWindows(Text, true);
        else
            MarkWindows(Text.substr(Text.find("GOTO")), false);
    }
    void MarkWindows(std::string_view Text, bool WithoutNot) {
        std::size_t Run = 0;
        unsigned Value = 0;
        for (std::size_t k = 0; k < Text.size(); ++k) {
            const int Digit = tidy::HexDigitValue(Text[k]);
            if (Digit < 0) {
                if (WithoutNot && IsNot(Text, k))
                    k += 3;
                else
                    Run = 0;
                continue;
            }
            Value = ((Value << 4) | static_cast<unsigned>(Digit)) & 0xFFFF;
            if (++Run >= 4)
                Named[Value] = true;
        }
    }
    // Whether " NOT", in any case, stands in Text at At.
    static bool IsNot(std::string_view Text, std::size_t At) {
        return Text[At] == ' ' && Text.size() - At >= 4 && (Text[At + 1] | 0x20) == 'n' &&
               (Text[At + 2] | 0x20) == 'o' && (Text[At + 3] | 0x20) == 't';
    }

    // A byte line at an offset that no jump may name.
    bool Inert(const std::vector<Span>& Input, std::size_t k) const {
        return ByteAt[k] && !Named[OffsetOf(Store.View(Input[k]))];
    }
    // Whether line B follows line A in the store's text, after its line feed.
    static bool Follows(Span A, Span B) { return B.Begin == A.Begin + A.Size + 1; }

    const ListingStore& Store;
    std::vector<bool> ByteAt; // by input line
    std::vector<bool> Named;  // by offset: four digits that a jump may name
    bool Usable = false;
};

// One run of the passes over the raw lines, laid out as text.
struct LaidOut {
    TextLines Written;
    tidy::PassNotes Notes;
    Lines View() const { return {Written.Text, Written.Starts}; }
};

LaidOut RunPasses(ListingStore& Store, std::vector<Span> Input, tidy::Rules Reading) {
    // The passes add their texts apart from the raw lines' text, so each
    // run can start again from the raw lines.
    const std::size_t Count = Input.size();
    Store.Lines() = InertRuns(Store, Input).Join(std::move(Input));
    const std::size_t Joined = Count - Store.Lines().size();
    // Joining leaves most of the room of a listing of damaged code empty:
    // it goes back for the laid-out listing.
    if (Joined > Count / 4)
        Store.Lines().shrink_to_fit();
    LaidOut Out;
    tidy::RebuildBlocks(Store, Reading, Out.Notes);
    const std::vector<tidy::PlacedLine> Placed = tidy::PlaceLines(Store, Reading, Out.Notes);
    Out.Written = tidy::WritePlaced(Store, Placed, Joined);
    Store.Lines() = {};
    return Out;
}

// The raw lines of a frozen store as the tidy step reads them: where each
// begins in the store's text, when they follow one another there as the
// decompiler lists them; views of them otherwise.
class RawListing {
  public:
    explicit RawListing(const ListingStore& Store) {
        const std::vector<Span>& Spans = Store.Lines();
        if (InOneText(Store)) {
            const char* Base = Spans.empty() ? nullptr : Store.View(Spans.front()).data();
            Starts.reserve(Spans.size() + 1);
            for (const Span S : Spans)
                Starts.push_back(S.Begin - Spans.front().Begin);
            const std::uint32_t End =
                Spans.empty() ? 0 : Spans.back().Begin + Spans.back().Size + 1;
            Starts.push_back(End - (Spans.empty() ? 0 : Spans.front().Begin));
            Listed.emplace(std::string_view(Base, Spans.empty() ? 0 : Starts.back() - 1), Starts);
            return;
        }
        Fallback.reserve(Spans.size());
        for (const Span S : Spans)
            Fallback.push_back(Store.View(S));
        Listed.emplace(Fallback);
    }
    RawListing(const RawListing&) = delete;
    RawListing& operator=(const RawListing&) = delete;

    const Lines& View() const { return *Listed; }

  private:
    // Whether each line follows the one before, after its line feed, in the
    // store's own text.
    static bool InOneText(const ListingStore& Store) {
        const std::vector<Span>& Spans = Store.Lines();
        for (std::size_t k = 0; k < Spans.size(); ++k)
            if (ListingStore::IsAdded(Spans[k]) ||
                (k > 0 && Spans[k].Begin != Spans[k - 1].Begin + Spans[k - 1].Size + 1))
                return false;
        return true;
    }

    std::vector<std::uint32_t> Starts;
    Views Fallback;
    std::optional<Lines> Listed;
};

std::vector<Span> SpansOf(const ListingStore& Store, const Lines& Raw) {
    std::vector<Span> Spans;
    Spans.reserve(Raw.size());
    for (std::size_t i = 0; i < Raw.size(); ++i)
        Spans.push_back(Store.SpanOf(Raw[i]));
    return Spans;
}

std::string_view WithoutLeadingBlanks(std::string_view Line) {
    const std::size_t First = Line.find_first_not_of(' ');
    return First == std::string_view::npos ? std::string_view() : Line.substr(First);
}

std::string_view TargetOfName(std::string_view Name) {
    return Name.starts_with("Label") ? Name.substr(5) : Name;
}

// The offset a tidied jump line names (GOTO LabelXXXX, IF c GOTO LabelXXXX).
std::string_view NamedTarget(std::string_view Line) {
    Line = WithoutLeadingBlanks(Line);
    if (Line.starts_with("GOTO "))
        return TargetOfName(Line.substr(5));
    const std::size_t Jump = Line.rfind(" GOTO ");
    if (Line.starts_with("IF ") && Jump != std::string_view::npos)
        return TargetOfName(Line.substr(Jump + 6));
    return {};
}

// The target of a label line, or nothing for another line.
std::string_view LabelTarget(std::string_view Line) {
    return Line.starts_with("LABEL ") ? TargetOfName(Line.substr(6)) : std::string_view();
}

// A label that a line other than a jump names: pass 2 names a label for
// every line that holds "GOTO", and where it rewrote the line's "0x" and
// label text to the label's name, that line keeps the label line in pass 5,
// as an author name that reads "GOTO 0x0120" does. Handlers written from
// their raw lines show those label lines too.
struct OtherName {
    std::size_t Line; // the naming line, among the raw lines
    std::string_view Text;
};

// Whether a raw line, read as Read, may name a label as a jump does without
// being one: jumps and conditionals name their targets.
bool MayNameOther(const RawLine& Read) {
    return Read.What == RawLine::Kind::Statement &&
           Read.Text.find("GOTO") != std::string_view::npos;
}

// Adds to Names the label that raw line i names, read as Read, a line that
// may name one.
void NoteOtherName(std::string_view Line, const RawLine& Read, std::size_t i,
                   std::vector<OtherName>& Names) {
    // The first pass rewrites every line that begins with IF.
    if (Read.Text.starts_with("IF ") || tidy::TextOf(Line).starts_with("IF "))
        return;
    const std::string_view L = tidy::LabelText(Line);
    if (!L.empty() && tidy::FindFolded(Line, std::string("0x").append(L)) != std::string_view::npos)
        Names.push_back({i, L});
}

// Adds to Names the labels that lines From to To, outside every handler,
// name.
void NoteOtherNames(const Lines& Raw, std::size_t From, std::size_t To,
                    std::vector<OtherName>& Names) {
    for (std::size_t i = From; i < To; ++i) {
        const std::string_view Line = Raw[i];
        if (Line.find("GOTO") == std::string_view::npos)
            continue;
        if (const RawLine Read = ReadRawLine(Line); MayNameOther(Read))
            NoteOtherName(Line, Read, i, Names);
    }
}

// The offsets of a handler's lines, when they rise line by line: the first
// and the last; nothing otherwise.
std::optional<std::pair<std::uint64_t, std::uint64_t>> RisingOffsets(const Lines& Raw,
                                                                     const check::HandlerLines& H) {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> Range;
    for (std::size_t i = H.Begin; i < H.End; ++i) {
        const std::optional<std::uint64_t> Offset = tidy::OffsetValue(ReadRawLine(Raw[i]).Offset);
        if (!Offset || (Range && *Offset <= Range->second))
            return std::nullopt;
        Range = Range ? std::make_pair(Range->first, *Offset) : std::make_pair(*Offset, *Offset);
    }
    return Range;
}

// The line of a handler whose offsets rise line by line that lists Offset,
// searched by halves from line From on (both from the handler's first line).
std::optional<std::size_t> LineOfOffset(const Lines& Raw, const check::HandlerLines& H,
                                        std::size_t From, std::uint64_t Offset) {
    std::size_t Low = H.Begin + From;
    std::size_t High = H.End;
    while (Low < High) {
        const std::size_t Mid = Low + (High - Low) / 2;
        const std::uint64_t At = tidy::OffsetValue(ReadRawLine(Raw[Mid]).Offset).value_or(0);
        if (At == Offset)
            return Mid - H.Begin;
        if (At < Offset)
            Low = Mid + 1;
        else
            High = Mid;
    }
    return std::nullopt;
}

// Whether a handler whose offsets rise line by line lists Offset.
bool ListsOffset(const Lines& Raw, const check::HandlerLines& H, std::uint64_t Offset) {
    return LineOfOffset(Raw, H, 0, Offset).has_value();
}

// Writes the tidied lines again with the failing handlers' lines made
// explicit. Label lines that no jump names any more go, with the empty line
// before them.
class Rewriter {
  public:
    // Rewritten tells, by handler, which to write from their raw lines;
    // Rising, whose offsets rise line by line.
    Rewriter(const Lines& Raw, std::vector<check::HandlerLines> Handlers, const Lines& Tidied,
             std::vector<bool> Rewritten, std::vector<bool> Rising,
             const std::vector<OtherName>& OtherNames)
        : Raw(Raw), Tidied(Tidied), RawHandlers(std::move(Handlers)),
          TidiedHandlers(check::FindHandlers(Tidied)), Failing(std::move(Rewritten)),
          Rising(std::move(Rising)) {
        Failing.resize(std::min(RawHandlers.size(), TidiedHandlers.size()));
        NameTargets(OtherNames);
        KeepLabelsNamedElsewhere();
    }

    // The listing as text, every line ended by a line feed.
    TextLines Write() {
        TextLines Out;
        // A text that outgrows its room is copied into twice the room.
        const Room Needed = RoomNeeded();
        Out.Text.reserve(Needed.Size + Needed.Size / 16 + 4096);
        Out.Starts.reserve(Needed.Lines + Needed.Lines / 16 + 256);
        std::size_t h = 0;
        for (std::size_t i = 0;;) {
            while (h < Failing.size() && !Failing[h])
                ++h;
            // A handler may begin past the last line, its lines all gone.
            if (h < Failing.size() && i == TidiedHandlers[h].Begin) {
                i = WriteExplicit(h, Out);
                ++h;
                continue;
            }
            if (i >= Tidied.size())
                break;
            CopyLine(i, Out);
            ++i;
        }
        return Out;
    }

  private:
    struct Room {
        std::size_t Size = 0;
        std::size_t Lines = 0;
    };

    // About the room the listing takes: the tidied lines copied, and the
    // failing handlers' raw lines, each jump among them with room for a
    // label line.
    Room RoomNeeded() const {
        Room Needed;
        std::size_t h = 0;
        for (std::size_t i = 0; i < Tidied.size(); ++i) {
            while (h < Failing.size() && TidiedHandlers[h].End <= i)
                ++h;
            if (h == Failing.size() || !Failing[h] || i < TidiedHandlers[h].Begin) {
                Needed.Size += Tidied[i].size() + 1;
                ++Needed.Lines;
            }
        }
        // An explicit line is its raw line less the offset and ": ", with
        // two blanks in front and a line feed after; a jump's target gains
        // "Label" for its "0x", and a label line may go with it.
        constexpr std::size_t LabelRoom = std::string_view("\nLABEL Label0000\n").size();
        for (std::size_t k = 0; k < Failing.size(); ++k) {
            if (!Failing[k])
                continue;
            for (std::size_t i = RawHandlers[k].Begin; i < RawHandlers[k].End; ++i) {
                Needed.Size += Raw[i].size() >= 3 ? Raw[i].size() - 3 : 0;
                ++Needed.Lines;
                if (Raw[i].find("GOTO 0x") != std::string_view::npos) {
                    Needed.Size += 3 + LabelRoom;
                    Needed.Lines += 2;
                }
            }
        }
        return Needed;
    }

    // Lines of a handler written explicitly at a time, when no offset comes
    // twice in it: each line's label line then depends on that line alone.
    static constexpr std::size_t Batch = 4096;

    // Writes the raw lines of handler h explicitly, a batch of them at a time
    // when the handler is long and its offsets rise, all at once otherwise.
    void WriteCode(std::size_t h, TextLines& Out) {
        const check::HandlerLines& H = RawHandlers[h];
        const std::size_t Count = H.End - H.Begin;
        const std::size_t Step = Count > Batch && h < Rising.size() && Rising[h] ? Batch : Count;
        for (std::size_t From = H.Begin; From < H.End; From += Step) {
            const std::size_t To = std::min(H.End, From + Step);
            Code.clear();
            Code.reserve(To - From);
            for (std::size_t i = From; i < To; ++i)
                Code.push_back(Raw[i]);
            tidy::WriteExplicitHandler(Code, Named, Out);
        }
    }

    // Which offsets handler h lists: a binary search over its lines when
    // their offsets rise, as they do in any file the kit makes, or over a
    // sorted copy of them.
    class HandlerOffsets {
      public:
        HandlerOffsets(const Lines& Raw, const check::HandlerLines& H) : Raw(Raw), H(H) {
            if (RisingOffsets(Raw, H))
                return;
            for (std::size_t i = H.Begin; i < H.End; ++i)
                if (const std::string_view At = ReadRawLine(Raw[i]).Offset; !At.empty())
                    Copy.Add(At);
            Copy.Seal();
            Sorted = true;
        }
        bool Lists(std::string_view Target) const {
            if (Sorted)
                return Copy.Contains(Target);
            const std::optional<std::uint64_t> Offset = tidy::OffsetValue(Target);
            return Offset && Target.size() >= 4 && ListsOffset(Raw, H, *Offset) &&
                   (Target.size() == 4 || Target[0] != '0');
        }

      private:
        const Lines& Raw;
        const check::HandlerLines& H;
        tidy::OffsetSet Copy;
        bool Sorted = false;
    };

    // Whether line i of a listing whose handlers are Handlers stands in a
    // failing handler; h goes along with i.
    bool InFailing(const std::vector<check::HandlerLines>& Handlers, std::size_t i,
                   std::size_t& h) const {
        while (h < Failing.size() && Handlers[h].End <= i)
            ++h;
        return h < Failing.size() && Failing[h] && i >= Handlers[h].Begin;
    }
    bool InFailingHandler(std::size_t i, std::size_t& h) const {
        return InFailing(TidiedHandlers, i, h);
    }

    // Every offset that a line of the result names: the raw jumps of the
    // failing handlers, the named jumps of every other line, and the labels
    // that other lines outside the failing handlers name.
    void NameTargets(const std::vector<OtherName>& OtherNames) {
        for (std::size_t h = 0; h < Failing.size(); ++h)
            if (Failing[h])
                for (std::size_t i = RawHandlers[h].Begin; i < RawHandlers[h].End; ++i)
                    if (const std::string_view T = ReadRawLine(Raw[i]).Target; !T.empty())
                        Named.Add(T);
        std::size_t h = 0;
        for (std::size_t i = 0; i < Tidied.size(); ++i)
            if (!InFailingHandler(i, h))
                if (const std::string_view T = NamedTarget(Tidied[i]); !T.empty())
                    Named.Add(T);
        h = 0;
        for (const OtherName& Name : OtherNames)
            if (!InFailing(RawHandlers, Name.Line, h))
                Named.Add(Name.Text);
        Named.Seal();
    }

    // A label line outside the rewritten handlers whose target no jump names.
    bool NamedByNoJump(std::size_t i) const {
        const std::string_view Target = LabelTarget(Tidied[i]);
        return !Target.empty() && !Named.Contains(Target);
    }

    // The text of the explicit line that WriteExplicitHandler makes of a raw
    // statement line.
    static std::string ExplicitText(const RawLine& Read) {
        return Read.Target.empty()
                   ? std::string(Read.Text)
                   : std::string(Read.BeforeTarget()) + "Label" + std::string(Read.Target);
    }

    // A label line stays while any other line holds its name, as in the
    // passes, where that line is no jump: such as an author name that
    // reads "GOTO 0x...". Of the label lines that no jump names, those whose
    // name some other line of the result holds are kept.
    void KeepLabelsNamedElsewhere() {
        std::vector<std::size_t> Candidates;
        std::size_t h = 0;
        for (std::size_t i = 0; i < Tidied.size(); ++i)
            if (!InFailingHandler(i, h) && NamedByNoJump(i))
                Candidates.push_back(i);
        if (Candidates.empty())
            return;
        tidy::NameSearch Search;
        std::vector<int> States;
        for (const std::size_t i : Candidates)
            States.push_back(Search.AddName(Tidied[i].substr(6)));
        Search.Finish();
        h = 0;
        for (std::size_t i = 0, c = 0; i < Tidied.size(); ++i) {
            if (c < Candidates.size() && Candidates[c] == i)
                ++c;
            else if (!InFailingHandler(i, h))
                Search.MarkFixed(Tidied[i]);
        }
        for (std::size_t f = 0; f < Failing.size(); ++f)
            if (Failing[f])
                for (std::size_t i = RawHandlers[f].Begin; i < RawHandlers[f].End; ++i)
                    Search.MarkFixed(ExplicitText(ReadRawLine(Raw[i])));
        Search.FinishFixed();
        for (const std::size_t i : Candidates)
            Search.Count(Tidied[i], 1);
        for (std::size_t k = 0; k < Candidates.size(); ++k) {
            Search.Count(Tidied[Candidates[k]], -1);
            if (Search.Named(States[k]))
                KeptByName.push_back(Candidates[k]);
            Search.Count(Tidied[Candidates[k]], 1);
        }
    }

    bool UnusedLabel(std::size_t i) const {
        return NamedByNoJump(i) && !std::binary_search(KeptByName.begin(), KeptByName.end(), i);
    }

    void CopyLine(std::size_t i, TextLines& Out) const {
        if (UnusedLabel(i))
            return;
        // The empty line that the layout put before a label line goes with it.
        if (Tidied[i].empty() && i + 1 < Tidied.size() && UnusedLabel(i + 1))
            return;
        Out.Put(Tidied[i]);
    }

    // Writes handler h explicitly; returns the first line after what it
    // replaced.
    std::size_t WriteExplicit(std::size_t h, TextLines& Out) {
        const check::HandlerLines& Old = TidiedHandlers[h];
        WriteCode(h, Out);
        // The empty lines before the next heading stay as the layout put them.
        std::size_t BodyEnd = Old.End;
        while (BodyEnd > Old.Begin && Tidied[BodyEnd - 1].empty())
            --BodyEnd;
        // Label lines of targets that are no statement of this handler, such
        // as those of jumps into the middle of a statement at the end of the
        // listing, stay at its end.
        bool Any = false;
        for (std::size_t i = Old.Begin; i < BodyEnd && !Any; ++i)
            Any = !LabelTarget(Tidied[i]).empty();
        if (!Any)
            return BodyEnd;
        const HandlerOffsets Offsets(Raw, RawHandlers[h]);
        for (std::size_t i = Old.Begin; i < BodyEnd; ++i) {
            const std::string_view Target = LabelTarget(Tidied[i]);
            if (!Target.empty() && !Offsets.Lists(Target) && Named.Contains(Target)) {
                Out.Put("");
                Out.Put(Tidied[i]);
            }
        }
        return BodyEnd;
    }

    const Lines& Raw;
    const Lines& Tidied;
    std::vector<check::HandlerLines> RawHandlers;
    std::vector<check::HandlerLines> TidiedHandlers;
    std::vector<bool> Failing;
    std::vector<bool> Rising; // by handler: its offsets rise line by line
    tidy::OffsetSet Named;
    std::vector<std::size_t> KeptByName; // label lines that other lines name
    Views Code;                          // the raw lines of the handler being written
};

// Whether the lines of one handler, laid out by the mended passes, show
// that the original passes' lines of it part from the code: a bare IF HITBY
// line, which the original passes take for an IF block that its one ENDIF
// too many cannot nest; or a conditional line that kept its jump with no
// label line after it, where the original passes open an IF block that runs
// off the end of the handler, which the code never does.
bool ShowsOriginalParts(const Lines& Tidied, const check::HandlerLines& Handler, bool Unsure) {
    bool OpenJump = false;
    for (std::size_t i = Handler.Begin; i < Handler.End; ++i) {
        const std::string_view Line = WithoutLeadingBlanks(Tidied[i]);
        if (Line == "IF HITBY")
            return true;
        if (Line.starts_with("LABEL"))
            OpenJump = false;
        else if (Line.starts_with("IF ") && Line.find(" GOTO ") != std::string_view::npos)
            OpenJump = true;
    }
    return OpenJump && !Unsure;
}

// Whether the original passes' lines part from the code as well: in a
// handler they would have made alike, or in one whose mended lines show it.
bool OriginalPartsToo(const check::FlowVerdict& Verdict, const tidy::PassNotes& Notes,
                      const Lines& Tidied) {
    if (std::any_of(Verdict.Partings.begin(), Verdict.Partings.end(),
                    [&Notes](const check::FlowParting& P) {
                        return !P.Global && Notes.SameAsOriginal(P.Handler);
                    }))
        return true;
    if (Notes.DeviatedElsewhere)
        return false;
    const std::vector<check::HandlerLines> Handlers = check::FindHandlers(Tidied);
    for (std::size_t h = 0; h < Handlers.size(); ++h)
        if (ShowsOriginalParts(Tidied, Handlers[h], !Notes.NothingLanded(h)))
            return true;
    return false;
}

// What the tidy step reads of a raw line before the passes.
struct LineFacts {
    std::uint64_t Offset;
    std::uint64_t Target; // a jump's or conditional's target, when HasTarget
    RawLine::Kind What;
    bool HasTarget;
    bool HasOffset;
};

// The facts of a line of a handler the passes skip, in a third of the room
// of LineFacts: its offset (four digits at most) and its target in 32 bits.
// A target kept in 32 bits: a larger one as the largest, which no offset of
// four digits reaches either.
std::uint32_t KeptTarget(std::uint64_t Target) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(Target, std::numeric_limits<std::uint32_t>::max()));
}

struct KeptFacts {
    std::uint32_t Target;
    std::uint16_t Offset;
    RawLine::Kind What;
    bool HasTarget;

    static KeptFacts Of(const LineFacts& Line) {
        return {.Target = KeptTarget(Line.Target),
                .Offset = static_cast<std::uint16_t>(Line.Offset),
                .What = Line.What,
                .HasTarget = Line.HasTarget};
    }
    LineFacts Facts() const {
        return {.Offset = Offset,
                .Target = Target,
                .What = What,
                .HasTarget = HasTarget,
                .HasOffset = true};
    }
};

static_assert(sizeof(KeptFacts) == 8, "a kept line takes 8 bytes");

// A conditional jump forward in a handler whose offsets rise within four
// digits, kept for the check for crossing blocks: its line, from the
// handler's first, and its target in 32 bits.
struct ForwardJump {
    std::uint32_t Line;
    std::uint32_t Target;
};

constexpr bool IsStatement(RawLine::Kind What) {
    return What == RawLine::Kind::Statement || What == RawLine::Kind::Conditional;
}

// How a handler is tidied.
enum class Course : std::uint8_t {
    Passes,   // by the passes, and checked
    JumpFree, // no jump at all: its lines as they are, indented
    Crossing, // its conditional jumps cross: explicit jumps
    Wide,     // it runs past offset 0xFFFF: explicit jumps
};

// What the tidy step reads of a handler's raw lines before the passes, each
// line read once.
struct HandlerFacts {
    // Its conditional jumps forward, when its offsets rise line by line and
    // it is not wide; and then all its lines, when there are at most
    // KeptLinesMost. The lines of a longer one (a damaged file's code may be
    // one handler of tens of thousands of lines) are read again if need be,
    // so that their facts do not take room beside the listing.
    static constexpr std::size_t KeptLinesMost = 8192;
    std::vector<ForwardJump> Forward;
    std::vector<KeptFacts> Lines;
    std::uint64_t First = 0, Last = 0; // its first and last offsets, when they rise
    bool Rising = true;
    // It lists an offset of more than four digits, past 0xFFFF: such a
    // statement line keeps its offset through the passes (they strip four
    // digits and a colon), so the passes misstate the handler in either
    // reading.
    bool Wide = false;
    bool Jumps = false; // it holds a jump or a conditional
};

// The fact of a line that the tidy step reads.
LineFacts FactsOf(const RawLine& Read) {
    const std::optional<std::uint64_t> Offset = tidy::OffsetValue(Read.Offset);
    const std::optional<std::uint64_t> Target = tidy::OffsetValue(Read.Target);
    return {.Offset = Offset.value_or(0),
            .Target = Target.value_or(0),
            .What = Read.What,
            .HasTarget = Target.has_value(),
            .HasOffset = Offset.has_value()};
}

// Reads a handler's lines; the targets of its jumps go to Targets, and the
// labels that its other lines name to Names.
HandlerFacts ReadHandler(const Lines& Raw, const check::HandlerLines& H, tidy::NumberSet& Targets,
                         std::vector<OtherName>& Names) {
    HandlerFacts F;
    const bool Keeps = H.End - H.Begin <= HandlerFacts::KeptLinesMost;
    if (Keeps)
        F.Lines.reserve(H.End - H.Begin);
    bool Seen = false;
    for (std::size_t i = H.Begin; i < H.End; ++i) {
        const std::string_view Text = Raw[i];
        const RawLine Read = ReadRawLine(Text);
        if (MayNameOther(Read))
            NoteOtherName(Text, Read, i, Names);
        const LineFacts Line = FactsOf(Read);
        if (Line.HasTarget)
            Targets.Add(Line.Target);
        F.Jumps =
            F.Jumps || Read.What == RawLine::Kind::Jump || Read.What == RawLine::Kind::Conditional;
        F.Wide = F.Wide || Read.Offset.size() > 4;
        if (!F.Rising)
            continue;
        if (!Line.HasOffset || (Seen && Line.Offset <= F.Last)) {
            F.Rising = false;
            F.Forward = {};
            F.Lines = {};
            continue;
        }
        F.First = Seen ? F.First : Line.Offset;
        F.Last = Line.Offset;
        Seen = true;
        if (F.Wide) {
            F.Forward = {};
            F.Lines = {};
            continue;
        }
        if (Keeps)
            F.Lines.push_back(KeptFacts::Of(Line));
        if (Line.What == RawLine::Kind::Conditional && Line.HasTarget && Line.Target > Line.Offset)
            F.Forward.push_back({static_cast<std::uint32_t>(i - H.Begin), KeptTarget(Line.Target)});
    }
    F.Rising = F.Rising && Seen;
    return F;
}

// The kept line of Offset from line From on, or nothing: the lines' offsets
// rise.
const KeptFacts* KeptLineOf(const std::vector<KeptFacts>& Lines, std::size_t From,
                            std::uint64_t Offset) {
    const auto Found =
        std::lower_bound(Lines.begin() + static_cast<long>(From), Lines.end(), Offset,
                         [](const KeptFacts& L, std::uint64_t T) { return L.Offset < T; });
    return Found != Lines.end() && Found->Offset == Offset ? &*Found : nullptr;
}

// Whether the lines of a handler whose offsets rise list Offset.
bool Lists(const std::vector<KeptFacts>& Lines, std::uint64_t Offset) {
    return KeptLineOf(Lines, 0, Offset) != nullptr;
}

// What the check for crossing blocks asks of a handler's lines: from the
// facts kept of them, or from the lines themselves.
class HandlerLinesRead {
  public:
    HandlerLinesRead(const Lines& Raw, const check::HandlerLines& H, const HandlerFacts& Facts)
        : Raw(Raw), H(H), Kept(Facts.Lines) {}

    // The line from line From on that lists Offset, when it is a statement.
    std::optional<std::size_t> StatementAt(std::size_t From, std::uint64_t Offset) const {
        if (Kept.empty()) {
            const std::optional<std::size_t> Line = LineOfOffset(Raw, H, From, Offset);
            if (!Line || !IsStatement(ReadRawLine(Raw[H.Begin + *Line]).What))
                return std::nullopt;
            return Line;
        }
        const KeptFacts* Found = KeptLineOf(Kept, From, Offset);
        if (Found == nullptr || !IsStatement(Found->What))
            return std::nullopt;
        return static_cast<std::size_t>(Found - Kept.data());
    }

    // The number of statements and tests before line i.
    std::size_t ItemsBefore(std::size_t i) const {
        std::size_t Items = 0;
        for (std::size_t k = 0; k < i; ++k)
            Items += IsStatement(Kept.empty() ? ReadRawLine(Raw[H.Begin + k]).What : Kept[k].What)
                         ? 1
                         : 0;
        return Items;
    }

  private:
    const Lines& Raw;
    const check::HandlerLines& H;
    const std::vector<KeptFacts>& Kept;
};

// Whether a handler's conditional jumps forward cross: one jumps from inside
// the block of another to past its end, both to statements. IF blocks cannot
// nest so, and the passes, in either reading, misstate such a handler: it is
// written with explicit jumps at once. A handler whose offsets do not rise
// line by line is left to the passes.
std::optional<check::FlowParting> CrossingJumps(const Lines& Raw, const check::HandlerLines& H,
                                                const HandlerFacts& Facts) {
    struct Block {
        std::size_t From, To; // the conditional's line, its target's line
    };
    const HandlerLinesRead Read(Raw, H, Facts);
    std::vector<Block> Open;
    for (const ForwardJump& Jump : Facts.Forward) {
        const std::size_t i = Jump.Line;
        const std::optional<std::size_t> To = Read.StatementAt(i, Jump.Target);
        if (!To)
            continue;
        while (!Open.empty() && Open.back().To <= i)
            Open.pop_back();
        if (!Open.empty() && Open.back().To < *To) {
            const Block& Outer = Open.back();
            check::FlowParting P;
            P.Statement = Read.ItemsBefore(i);
            P.Line = std::string(Raw[H.Begin + i]);
            P.Why = "it jumps out of the block that the test at statement " +
                    std::to_string(Read.ItemsBefore(Outer.From)) + " (" +
                    std::string(Raw[H.Begin + Outer.From]) +
                    ") jumps over, past its end: the blocks would cross";
            return P;
        }
        Open.push_back({i, *To});
    }
    return std::nullopt;
}

// Which handlers the passes need not tidy, and what they get of the others.
struct TidyPlan {
    std::vector<Course> Courses; // by handler
    std::vector<bool> Rising;    // by handler: its offsets rise line by line
    std::vector<check::FlowParting> Crossing;
    // The lines for the passes: every line of the handlers they tidy, and of
    // the others (written from their raw lines anyway) only what tells where
    // a label line goes or what label a jump names: a line that a jump
    // targets, as its offset and a colon (which the passes empty), and a
    // crossing handler's jump out of it, as a plain jump.
    std::vector<Span> Input;
    // The labels that lines other than jumps name, in listing order.
    std::vector<OtherName> OtherNames;

    bool Skips(std::size_t h) const { return Courses[h] != Course::Passes; }
    std::vector<bool> Skipped() const {
        std::vector<bool> Out(Courses.size());
        for (std::size_t h = 0; h < Courses.size(); ++h)
            Out[h] = Skips(h);
        return Out;
    }
};

TidyPlan Plan(ListingStore& Store, const Lines& Raw,
              const std::vector<check::HandlerLines>& Handlers) {
    TidyPlan P;
    P.Courses.assign(Handlers.size(), Course::Passes);
    // Every offset a jump targets; the range of offsets of each handler whose
    // offsets rise (a jump-free handler is written as the passes would write
    // it only where no two handlers list one offset).
    tidy::NumberSet Targets;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Ranges;
    P.Rising.assign(Handlers.size(), false);
    // What was read of each handler, kept for those the passes skip.
    std::vector<HandlerFacts> Facts(Handlers.size());
    std::vector<bool>& Rising = P.Rising;
    std::size_t Outside = 0; // the first line after the last handler read
    for (std::size_t h = 0; h < Handlers.size(); ++h) {
        const check::HandlerLines& H = Handlers[h];
        NoteOtherNames(Raw, Outside, H.Begin, P.OtherNames);
        Outside = H.End;
        HandlerFacts& Read = Facts[h];
        Read = ReadHandler(Raw, H, Targets, P.OtherNames);
        if (!Read.Rising)
            continue; // offsets out of order: the passes tidy it
        Rising[h] = true;
        Ranges.emplace_back(Read.First, Read.Last);
        if (Read.Wide) {
            check::FlowParting Part;
            Part.Handler = h;
            Part.Name = H.Name;
            Part.Why = "its code runs past offset 0xFFFF, whose statement lines the tidy passes "
                       "cannot read";
            P.Crossing.push_back(std::move(Part));
            P.Courses[h] = Course::Wide;
            continue;
        }
        if (!Read.Jumps) {
            P.Courses[h] = Course::JumpFree;
        } else if (std::optional<check::FlowParting> Part = CrossingJumps(Raw, H, Read)) {
            Part->Handler = h;
            Part->Name = H.Name;
            P.Crossing.push_back(std::move(*Part));
            P.Courses[h] = Course::Crossing;
        } else {
            Read = {};
        }
    }
    std::sort(Ranges.begin(), Ranges.end());
    for (std::size_t k = 1; k < Ranges.size(); ++k)
        if (Ranges[k].first <= Ranges[k - 1].second)
            for (std::size_t h = 0; h < Handlers.size(); ++h)
                if (P.Courses[h] == Course::JumpFree) {
                    P.Courses[h] = Course::Passes;
                    Facts[h] = {};
                }
    NoteOtherNames(Raw, Outside, Raw.size(), P.OtherNames);
    // The passes put the label lines that other lines name in the handlers
    // they skip too.
    for (const OtherName& Name : P.OtherNames)
        if (const std::optional<std::uint64_t> Offset = tidy::OffsetValue(Name.Text))
            Targets.Add(*Offset);
    Targets.Seal();

    std::size_t h = 0;
    std::string Text;
    P.Input.reserve(Raw.size());
    // The lines of a long handler the passes skip, read again when it is
    // reached; those of a wide one are read line by line.
    std::vector<KeptFacts> Again;
    std::size_t AgainOf = Handlers.size();
    for (std::size_t i = 0; i < Raw.size(); ++i) {
        while (h < Handlers.size() && Handlers[h].End <= i)
            Facts[h++] = {};
        if (h == Handlers.size() || i < Handlers[h].Begin || !P.Skips(h)) {
            P.Input.push_back(Store.SpanOf(Raw[i]));
            continue;
        }
        const bool Wide = P.Courses[h] == Course::Wide;
        if (!Wide && Facts[h].Lines.empty() && AgainOf != h) {
            Again.clear();
            for (std::size_t k = Handlers[h].Begin; k < Handlers[h].End; ++k)
                Again.push_back(KeptFacts::Of(FactsOf(ReadRawLine(Raw[k]))));
            AgainOf = h;
        }
        const std::vector<KeptFacts>& Read = Facts[h].Lines.empty() ? Again : Facts[h].Lines;
        const LineFacts Line =
            Wide ? FactsOf(ReadRawLine(Raw[i])) : Read[i - Handlers[h].Begin].Facts();
        const auto Listed = [&](std::uint64_t Target) {
            return Wide ? ListsOffset(Raw, Handlers[h], Target) : Lists(Read, Target);
        };
        // A jump that leaves the handler keeps its label line's place and
        // name elsewhere: it stays, a conditional one as a plain jump.
        const bool Jump =
            Line.What == RawLine::Kind::Jump || Line.What == RawLine::Kind::Conditional;
        const bool Leaves = Jump && (!Line.HasTarget || !Listed(Line.Target));
        if (Leaves && Line.What == RawLine::Kind::Jump) {
            P.Input.push_back(Store.SpanOf(Raw[i]));
        } else if (Leaves) {
            const RawLine Conditional = ReadRawLine(Raw[i]);
            Text.assign(Conditional.Offset).append(": GOTO 0x").append(Conditional.Target);
            P.Input.push_back(Store.Add(Text));
        } else if (Targets.Contains(Line.Offset)) {
            Span Part = Store.SpanOf(Raw[i]);
            Part.Size = ReadRawLine(Raw[i]).Offset.size() + 1; // the offset and the colon
            P.Input.push_back(Part);
        }
    }
    return P;
}

// The tidied listing of the raw lines, frozen in Store's text, as text, every
// line ended by a line feed. The passes add their texts to Store apart.
TextLines TidyRaw(ListingStore& Store, const Lines& RawLines, TidyReport& Report) {
    std::vector<check::HandlerLines> Handlers = check::FindHandlers(RawLines);
    TidyPlan Planned = Plan(Store, RawLines, Handlers);
    const std::vector<bool> Skipped = Planned.Skipped();
    LaidOut Mended = RunPasses(Store, std::move(Planned.Input), tidy::Rules::Mended);
    Lines MendedLines = Mended.View();
    const bool AllSkipped = std::all_of(Skipped.begin(), Skipped.end(), [](bool S) { return S; });
    check::FlowVerdict Verdict =
        AllSkipped ? check::FlowVerdict{}
                   : check::CheckControlFlow(RawLines, MendedLines, {false, &Skipped, &Handlers});
    // Crossing jumps are misstated by the original passes too.
    if (Mended.Notes.Deviated && Planned.Crossing.empty() &&
        !OriginalPartsToo(Verdict, Mended.Notes, MendedLines)) {
        // The mends took another course: the original passes may still have
        // kept the control flow, and then their lines stand. The mended lines
        // make way for theirs meanwhile, and are laid out again when theirs
        // do not stand: the listing of a damaged file is not held three times
        // over.
        Mended.Written = {};
        {
            LaidOut Original = RunPasses(Store, SpansOf(Store, RawLines), tidy::Rules::Original);
            if (check::CheckControlFlow(RawLines, Original.View(), {true, nullptr, &Handlers})
                    .Kept()) {
                Report.Original = true;
                return std::move(Original.Written);
            }
        }
        Mended = RunPasses(Store, Plan(Store, RawLines, Handlers).Input, tidy::Rules::Mended);
        MendedLines = Mended.View();
    }
    const bool Skips = std::any_of(Skipped.begin(), Skipped.end(), [](bool S) { return S; });
    if (Verdict.Kept() && !Skips) {
        Report.Original = !Mended.Notes.Deviated;
        return std::move(Mended.Written);
    }
    Report.Original = Verdict.Kept() && Planned.Crossing.empty() && !Mended.Notes.Deviated;
    // The partings in handler order, the crossing handlers among them.
    std::vector<check::FlowParting> Partings = std::move(Planned.Crossing);
    Partings.insert(Partings.end(), std::make_move_iterator(Verdict.Partings.begin()),
                    std::make_move_iterator(Verdict.Partings.end()));
    std::stable_sort(Partings.begin(), Partings.end(),
                     [](const check::FlowParting& A, const check::FlowParting& B) {
                         return !A.Global && (B.Global || A.Handler < B.Handler);
                     });
    // Handlers written from their raw lines: those whose blocks part from the
    // code, and those that the passes did not tidy.
    std::vector<bool> Rewritten = Skipped;
    Rewritten.resize(Handlers.size(), false);
    for (const check::FlowParting& P : Partings)
        if (!P.Global && P.Handler < Rewritten.size())
            Rewritten[P.Handler] = true;
    TextLines Out = Rewriter(RawLines, std::move(Handlers), MendedLines, Rewritten,
                             std::move(Planned.Rising), Planned.OtherNames)
                        .Write();
    Report.Explicit = std::move(Partings);
    return Out;
}

TextLines Tidy(ListingStore& Store, TidyReport& Report) {
    // The raw lines stay where they are from here on.
    Store.Freeze();
    // The raw lines are read where they are in the store's text.
    const RawListing Raw(Store);
    Store.Lines() = {};
    return TidyRaw(Store, Raw.View(), Report);
}

// A store over the lines of a text.
ListingStore StoreOf(TextLines Lines) {
    std::vector<Span> Spans;
    Spans.reserve(Lines.Count());
    for (std::size_t k = 0; k < Lines.Count(); ++k)
        Spans.push_back(
            ListingStore::SpanAt(Lines.Starts[k], Lines.Starts[k + 1] - Lines.Starts[k] - 1));
    return ListingStore(std::move(Lines.Text), std::move(Spans));
}

// Runs Step over the lines of a listing kept as strings.
template <class Step> auto OnStrings(Listing& Lines, Step&& Run) {
    ListingStore Store(Lines);
    Lines = Listing();
    auto Result = Run(Store);
    Lines = Store.ToListing();
    return Result;
}

} // namespace

TidyReport TidyListing(ListingStore& Lines) {
    TidyReport Report;
    Lines = StoreOf(Tidy(Lines, Report));
    return Report;
}

TextLines TidyListing(TextLines Raw, TidyReport& Report) {
    // The raw text goes into the store as it is, without a span for each
    // line: its lines are read where they begin.
    const std::vector<std::uint32_t> Starts = std::move(Raw.Starts);
    ListingStore Store(std::move(Raw.Text), {});
    Store.Freeze();
    return TidyRaw(Store, Lines(Store.WholeText(), Starts), Report);
}

TidyReport TidyListing(Listing& Lines) {
    return OnStrings(Lines, [](ListingStore& Store) { return TidyListing(Store); });
}

void RebuildBlocks(Listing& Lines, tidy::Rules Reading) {
    OnStrings(Lines, [Reading](ListingStore& Store) {
        tidy::PassNotes Notes;
        tidy::RebuildBlocks(Store, Reading, Notes);
        return Notes;
    });
}

void LayOutListing(Listing& Lines, tidy::Rules Reading) {
    OnStrings(Lines, [Reading](ListingStore& Store) {
        tidy::PassNotes Notes;
        const std::vector<tidy::PlacedLine> Placed = tidy::PlaceLines(Store, Reading, Notes);
        Store = StoreOf(tidy::WritePlaced(Store, Placed));
        return Notes;
    });
}

tidy::PassNotes RunTidyPasses(Listing& Lines, tidy::Rules Reading) {
    return OnStrings(Lines, [Reading](ListingStore& Store) {
        Store.Freeze();
        LaidOut Laid = RunPasses(Store, std::move(Store.Lines()), Reading);
        const tidy::PassNotes Notes = Laid.Notes;
        Store = StoreOf(std::move(Laid.Written));
        return Notes;
    });
}

} // namespace vo
