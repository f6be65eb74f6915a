// The tidy step: the passes, the check of what they built, and the handlers
// written with explicit jumps where the blocks would not keep the control
// flow.
#include "objects/TidyListing.h"

#include "objects/ExplicitJumps.h"
#include "objects/ListingStore.h"
#include "objects/RawLine.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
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
    Rewriter(const Views& Raw, const Views& Tidied, const std::vector<check::FlowParting>& Partings)
        : Raw(Raw), Tidied(Tidied), RawHandlers(check::FindHandlers(Raw)),
          TidiedHandlers(check::FindHandlers(Tidied)) {
        const std::size_t Common = std::min(RawHandlers.size(), TidiedHandlers.size());
        Failing.assign(Common, false);
        for (const check::FlowParting& P : Partings)
            if (P.Handler < Common)
                Failing[P.Handler] = true;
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
        for (std::size_t h = 0; h < Failing.size(); ++h)
            if (Failing[h])
                for (std::size_t i = RawHandlers[h].Begin; i < RawHandlers[h].End; ++i)
                    if (const std::string_view T = ReadRawLine(Raw[i]).Target; !T.empty())
                        Named.insert(T);
        std::size_t h = 0;
        for (std::size_t i = 0; i < Tidied.size(); ++i)
            if (!InFailingHandler(i, h))
                if (const std::string_view T = NamedTarget(Tidied[i]); !T.empty())
                    Named.insert(T);
    }

    bool UnusedLabel(std::size_t i) const {
        const std::string_view Target = LabelTarget(Tidied[i]);
        return !Target.empty() && !Named.contains(Target);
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
        const check::HandlerLines& Code = RawHandlers[h];
        tidy::WriteExplicitHandler(std::span(Raw).subspan(Code.Begin, Code.End - Code.Begin), Named,
                                   Out);
        // The empty lines before the next heading stay as the layout put them.
        std::size_t BodyEnd = Old.End;
        while (BodyEnd > Old.Begin && Tidied[BodyEnd - 1].empty())
            --BodyEnd;
        // Label lines of targets that are no statement of this handler, such
        // as those of jumps into the middle of a statement at the end of the
        // listing, stay at its end.
        std::unordered_set<std::string_view> Offsets;
        for (std::size_t i = Code.Begin; i < Code.End; ++i)
            if (const std::string_view At = ReadRawLine(Raw[i]).Offset; !At.empty())
                Offsets.insert(At);
        for (std::size_t i = Old.Begin; i < BodyEnd; ++i) {
            const std::string_view Target = LabelTarget(Tidied[i]);
            if (!Target.empty() && !Offsets.contains(Target) && Named.contains(Target)) {
                Out.Append("");
                Out.Append(Tidied[i]);
            }
        }
        return BodyEnd;
    }

    const Views& Raw;
    const Views& Tidied;
    std::vector<check::HandlerLines> RawHandlers;
    std::vector<check::HandlerLines> TidiedHandlers;
    std::vector<bool> Failing;
    std::unordered_set<std::string_view> Named;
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

// The tidied listing of the raw listing in Store.
ListingStore Tidy(ListingStore& Store, TidyReport& Report) {
    const std::vector<Span> Raw = Store.Lines();
    LaidOut Mended = RunPasses(Store, Raw, tidy::Rules::Mended);
    const Views Tidied = ViewsOf(Mended.Text, Mended.Spans);
    check::FlowVerdict Verdict = check::CheckControlFlow(ViewsOf(Store.AllText(), Raw), Tidied);
    if (Mended.Notes.Deviated && !OriginalPartsToo(Verdict, Mended.Notes, Tidied)) {
        // The mends took another course: the original passes may still have
        // kept the control flow, and then their lines stand.
        LaidOut Original = RunPasses(Store, Raw, tidy::Rules::Original);
        if (check::CheckControlFlow(ViewsOf(Store.AllText(), Raw),
                                    ViewsOf(Original.Text, Original.Spans), true)
                .Kept()) {
            Report.Original = true;
            return StoreOf(std::move(Original));
        }
    }
    if (Verdict.Kept()) {
        Report.Original = !Mended.Notes.Deviated;
        return StoreOf(std::move(Mended));
    }
    const Views RawLines = ViewsOf(Store.AllText(), Raw);
    ListingStore Out = Rewriter(RawLines, Tidied, Verdict.Partings).Write();
    Report.Explicit = std::move(Verdict.Partings);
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
