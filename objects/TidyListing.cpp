// The tidy step: the passes, the check of what they built, and the handlers
// written with explicit jumps where the blocks would not keep the control
// flow.
#include "objects/TidyListing.h"

#include "objects/ExplicitJumps.h"
#include "objects/ListingStore.h"
#include "objects/RawLine.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace vo {

namespace {

using Span = ListingStore::Span;
using Views = std::vector<std::string_view>;

// One run of the passes over the raw lines, laid out as text.
struct LaidOut {
    std::string Text;
    std::vector<Span> Spans;
    tidy::PassNotes Notes;
};

LaidOut RunPasses(ListingStore& Store, const std::vector<Span>& Raw, tidy::Rules Reading) {
    // The passes leave the raw lines' text where it is, so each run can
    // start again from the raw spans.
    Store.Lines() = Raw;
    LaidOut Out;
    tidy::RebuildBlocks(Store, Reading, Out.Notes);
    const std::vector<tidy::PlacedLine> Placed = tidy::PlaceLines(Store, Reading, Out.Notes);
    Out.Text = tidy::WritePlaced(Store, Placed, &Out.Spans);
    return Out;
}

Views ViewsOf(std::string_view Text, const std::vector<Span>& Spans) {
    Views Lines;
    Lines.reserve(Spans.size());
    for (const Span S : Spans)
        Lines.push_back(Text.substr(S.Begin, S.Size));
    return Lines;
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

// Writes the tidied lines again with the failing handlers' lines made
// explicit. Label lines that no jump names any more go, with the empty line
// before them.
class Rewriter {
  public:
    Rewriter(const Views& Raw, std::vector<check::HandlerLines> Handlers, const Views& Tidied,
             const std::vector<check::FlowParting>& Partings)
        : Tidied(Tidied), RawHandlers(std::move(Handlers)),
          TidiedHandlers(check::FindHandlers(Tidied)) {
        const std::size_t Common = std::min(RawHandlers.size(), TidiedHandlers.size());
        Failing.assign(Common, false);
        for (const check::FlowParting& P : Partings)
            if (P.Handler < Common && !P.Global)
                Failing[P.Handler] = true;
        // The failing handlers' raw lines, each read once.
        Code.resize(Common);
        for (std::size_t h = 0; h < Common; ++h)
            if (Failing[h])
                for (std::size_t i = RawHandlers[h].Begin; i < RawHandlers[h].End; ++i)
                    Code[h].push_back(ReadRawLine(Raw[i]));
        NameTargets();
    }

    ListingStore Write() {
        ListingStore Out;
        Out.Reserve(Tidied.size() + Tidied.size() / 4, 0);
        std::size_t h = 0;
        for (std::size_t i = 0; i < Tidied.size();) {
            while (h < Failing.size() && !Failing[h])
                ++h;
            if (h < Failing.size() && i == TidiedHandlers[h].Begin) {
                i = WriteExplicit(h, Out);
                ++h;
                continue;
            }
            CopyLine(i, Out);
            ++i;
        }
        return Out;
    }

  private:
    bool InFailingHandler(std::size_t i, std::size_t& h) const {
        while (h < Failing.size() && TidiedHandlers[h].End <= i)
            ++h;
        return h < Failing.size() && Failing[h] && i >= TidiedHandlers[h].Begin;
    }

    // Every offset that a line of the result jumps to: the raw jumps of the
    // failing handlers and the named jumps of every other line.
    void NameTargets() {
        for (const std::vector<RawLine>& Lines : Code)
            for (const RawLine& Read : Lines)
                if (!Read.Target.empty())
                    Named.Add(Read.Target);
        std::size_t h = 0;
        for (std::size_t i = 0; i < Tidied.size(); ++i)
            if (!InFailingHandler(i, h))
                if (const std::string_view T = NamedTarget(Tidied[i]); !T.empty())
                    Named.Add(T);
        Named.Seal();
    }

    bool UnusedLabel(std::size_t i) const {
        const std::string_view Target = LabelTarget(Tidied[i]);
        return !Target.empty() && !Named.Contains(Target);
    }

    void CopyLine(std::size_t i, ListingStore& Out) const {
        if (UnusedLabel(i))
            return;
        // The empty line that the layout put before a label line goes with it.
        if (Tidied[i].empty() && i + 1 < Tidied.size() && UnusedLabel(i + 1))
            return;
        Out.Append(Tidied[i]);
    }

    // Writes handler h explicitly; returns the first line after what it
    // replaced.
    std::size_t WriteExplicit(std::size_t h, ListingStore& Out) {
        const check::HandlerLines& Old = TidiedHandlers[h];
        tidy::WriteExplicitHandler(Code[h], Named, Out);
        // The empty lines before the next heading stay as the layout put them.
        std::size_t BodyEnd = Old.End;
        while (BodyEnd > Old.Begin && Tidied[BodyEnd - 1].empty())
            --BodyEnd;
        // Label lines of targets that are no statement of this handler, such
        // as those of jumps into the middle of a statement at the end of the
        // listing, stay at its end.
        tidy::OffsetSet Offsets;
        bool Any = false;
        for (std::size_t i = Old.Begin; i < BodyEnd && !Any; ++i)
            Any = !LabelTarget(Tidied[i]).empty();
        if (!Any)
            return BodyEnd;
        for (const RawLine& Read : Code[h])
            if (!Read.Offset.empty())
                Offsets.Add(Read.Offset);
        Offsets.Seal();
        for (std::size_t i = Old.Begin; i < BodyEnd; ++i) {
            const std::string_view Target = LabelTarget(Tidied[i]);
            if (!Target.empty() && !Offsets.Contains(Target) && Named.Contains(Target)) {
                Out.Append("");
                Out.Append(Tidied[i]);
            }
        }
        return BodyEnd;
    }

    const Views& Tidied;
    std::vector<check::HandlerLines> RawHandlers;
    std::vector<check::HandlerLines> TidiedHandlers;
    std::vector<bool> Failing;
    std::vector<std::vector<RawLine>> Code; // by handler, for the failing ones
    tidy::OffsetSet Named;
};

ListingStore StoreOf(LaidOut&& Laid) {
    return ListingStore(std::move(Laid.Text), std::move(Laid.Spans));
}

// Whether the lines of one handler, laid out by the mended passes, show
// that the original passes' lines of it part from the code: a bare IF HITBY
// line, which the original passes take for an IF block that its one ENDIF
// too many cannot nest; or a conditional line that kept its jump with no
// label line after it, where the original passes open an IF block that runs
// off the end of the handler, which the code never does.
bool ShowsOriginalParts(const Views& Tidied, const check::HandlerLines& Handler, bool Unsure) {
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
                      const Views& Tidied) {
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

// Whether a handler's conditional jumps forward cross: one jumps from inside
// the block of another to past its end, both to statements. IF blocks cannot
// nest so, and the passes, in either reading, misstate such a handler: it is
// written with explicit jumps at once. A handler whose offsets do not rise
// line by line is left to the passes.
// A raw line of a handler whose offsets rise line by line.
struct OrderedLine {
    std::uint64_t Offset;
    RawLine Read;
    std::size_t Item; // the number of statements and tests before it
};

// The lines of a handler, read, when their offsets rise line by line.
std::optional<std::vector<OrderedLine>> ReadOrdered(const Views& Raw,
                                                    const check::HandlerLines& H) {
    std::vector<OrderedLine> Lines;
    Lines.reserve(H.End - H.Begin);
    std::size_t Items = 0;
    for (std::size_t i = H.Begin; i < H.End; ++i) {
        const RawLine Read = ReadRawLine(Raw[i]);
        const std::optional<std::uint64_t> Offset = tidy::OffsetValue(Read.Offset);
        if (!Offset || (!Lines.empty() && *Offset <= Lines.back().Offset))
            return std::nullopt;
        Lines.push_back({*Offset, Read, Items});
        if (Read.What == RawLine::Kind::Statement || Read.What == RawLine::Kind::Conditional)
            ++Items;
    }
    return Lines;
}

std::uint64_t OffsetOf(const OrderedLine& Line) {
    return Line.Offset;
}
std::uint64_t OffsetOf(std::uint64_t Offset) {
    return Offset;
}

std::optional<check::FlowParting> CrossingJumps(const Views& Raw, const check::HandlerLines& H,
                                                const std::vector<OrderedLine>& Lines) {
    using Line = OrderedLine;
    const auto IsStatement = [](const RawLine& Read) {
        return Read.What == RawLine::Kind::Statement || Read.What == RawLine::Kind::Conditional;
    };
    struct Block {
        std::size_t From, To; // the conditional's line, its target's line
    };
    std::vector<Block> Open;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (Lines[i].Read.What != RawLine::Kind::Conditional)
            continue;
        const std::optional<std::uint64_t> Target = tidy::OffsetValue(Lines[i].Read.Target);
        if (!Target || *Target <= Lines[i].Offset)
            continue;
        const auto Found =
            std::lower_bound(Lines.begin() + static_cast<long>(i), Lines.end(), *Target,
                             [](const Line& L, std::uint64_t T) { return L.Offset < T; });
        if (Found == Lines.end() || Found->Offset != *Target || !IsStatement(Found->Read))
            continue;
        const auto To = static_cast<std::size_t>(Found - Lines.begin());
        while (!Open.empty() && Open.back().To <= i)
            Open.pop_back();
        if (!Open.empty() && Open.back().To < To) {
            const Block& Outer = Open.back();
            check::FlowParting P;
            P.Statement = Lines[i].Item;
            P.Line = std::string(Raw[H.Begin + i]);
            P.Why = "it jumps out of the block that the test at statement " +
                    std::to_string(Lines[Outer.From].Item) + " (" +
                    std::string(Raw[H.Begin + Outer.From]) +
                    ") jumps over, past its end: " + "the blocks would cross";
            return P;
        }
        Open.push_back({i, To});
    }
    return std::nullopt;
}

// The lines the passes get for a handler written explicitly anyway: each
// keeps its offset, so that label lines of jumps from elsewhere land where
// they would, and a jump out of the handler stays a jump, so that the label
// it names elsewhere stays. Its other lines give the passes no work; a line
// of nothing but an offset and a colon is emptied by them. The new texts are
// gathered in Added, to be put in the store.
void StandIn(std::vector<Span>& Input, const check::HandlerLines& H,
             const std::vector<OrderedLine>& Lines,
             std::vector<std::pair<std::size_t, std::string>>& Added) {
    for (std::size_t k = 0; k < Lines.size(); ++k) {
        const RawLine& Read = Lines[k].Read;
        const std::optional<std::uint64_t> Target = tidy::OffsetValue(Read.Target);
        const bool Leaves = !Read.Target.empty() &&
                            (!Target || !std::binary_search(Lines.begin(), Lines.end(), *Target,
                                                            [](const auto& A, const auto& B) {
                                                                return OffsetOf(A) < OffsetOf(B);
                                                            }));
        const std::size_t i = H.Begin + k;
        if (Read.What == RawLine::Kind::Jump && Leaves)
            continue;
        if (Read.What == RawLine::Kind::Conditional && Leaves)
            Added.emplace_back(i,
                               std::string(Read.Offset) + ": GOTO 0x" + std::string(Read.Target));
        else
            Input[i].Size = Read.Offset.size() + 1; // the offset and the colon
    }
}

// The tidied listing of the raw listing in Store.
ListingStore Tidy(ListingStore& Store, TidyReport& Report) {
    const std::vector<Span> Raw = Store.Lines();
    // Handlers whose jumps cross go straight to explicit jumps.
    std::vector<check::FlowParting> Crossing;
    std::vector<bool> Skipped;
    std::vector<Span> Input = Raw;
    std::vector<check::HandlerLines> Handlers;
    {
        const Views RawLines = ViewsOf(Store.AllText(), Raw);
        Handlers = check::FindHandlers(RawLines);
        std::vector<std::pair<std::size_t, std::string>> Added;
        for (std::size_t h = 0; h < Handlers.size(); ++h) {
            const std::optional<std::vector<OrderedLine>> Lines =
                ReadOrdered(RawLines, Handlers[h]);
            if (!Lines)
                continue;
            std::optional<check::FlowParting> P = CrossingJumps(RawLines, Handlers[h], *Lines);
            if (!P)
                continue;
            StandIn(Input, Handlers[h], *Lines, Added);
            P->Handler = h;
            P->Name = Handlers[h].Name;
            Crossing.push_back(std::move(*P));
            Skipped.resize(Handlers.size(), false);
            Skipped[h] = true;
        }
        for (const auto& [Line, Text] : Added)
            Input[Line] = Store.Add(Text);
    }
    LaidOut Mended = RunPasses(Store, Input, tidy::Rules::Mended);
    const Views Tidied = ViewsOf(Mended.Text, Mended.Spans);
    const bool AllSkipped = !Handlers.empty() && Crossing.size() == Handlers.size();
    check::FlowVerdict Verdict = AllSkipped ? check::FlowVerdict{}
                                            : check::CheckControlFlow(ViewsOf(Store.AllText(), Raw),
                                                                      Tidied, {false, &Skipped});
    // Crossing jumps are misstated by the original passes too.
    if (Mended.Notes.Deviated && Crossing.empty() &&
        !OriginalPartsToo(Verdict, Mended.Notes, Tidied)) {
        // The mends took another course: the original passes may still have
        // kept the control flow, and then their lines stand.
        LaidOut Original = RunPasses(Store, Raw, tidy::Rules::Original);
        if (check::CheckControlFlow(ViewsOf(Store.AllText(), Raw),
                                    ViewsOf(Original.Text, Original.Spans), {true, nullptr})
                .Kept()) {
            Report.Original = true;
            return StoreOf(std::move(Original));
        }
    }
    if (Verdict.Kept() && Crossing.empty()) {
        Report.Original = !Mended.Notes.Deviated;
        return StoreOf(std::move(Mended));
    }
    // The partings in handler order, the crossing handlers among them.
    std::vector<check::FlowParting> Partings = std::move(Crossing);
    Partings.insert(Partings.end(), std::make_move_iterator(Verdict.Partings.begin()),
                    std::make_move_iterator(Verdict.Partings.end()));
    std::stable_sort(Partings.begin(), Partings.end(),
                     [](const check::FlowParting& A, const check::FlowParting& B) {
                         return !A.Global && (B.Global || A.Handler < B.Handler);
                     });
    const Views RawLines = ViewsOf(Store.AllText(), Raw);
    ListingStore Out = Rewriter(RawLines, std::move(Handlers), Tidied, Partings).Write();
    Report.Explicit = std::move(Partings);
    return Out;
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
    Lines = Tidy(Lines, Report);
    return Report;
}

std::string TidyListingText(ListingStore& Lines, TidyReport* Report) {
    TidyReport Local;
    ListingStore Tidied = Tidy(Lines, Report != nullptr ? *Report : Local);
    return std::move(Tidied).TakeText();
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
        std::vector<Span> Spans;
        std::string Text = tidy::WritePlaced(Store, Placed, &Spans);
        Store = ListingStore(std::move(Text), std::move(Spans));
        return Notes;
    });
}

tidy::PassNotes RunTidyPasses(Listing& Lines, tidy::Rules Reading) {
    return OnStrings(Lines, [Reading](ListingStore& Store) {
        LaidOut Laid = RunPasses(Store, std::vector<Span>(Store.Lines()), Reading);
        const tidy::PassNotes Notes = Laid.Notes;
        Store = StoreOf(std::move(Laid));
        return Notes;
    });
}

} // namespace vo
