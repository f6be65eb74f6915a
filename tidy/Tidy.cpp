#include "tidy/Tidy.h"

#include "tidy/ExplicitJumps.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace vo::tidy {

namespace {

// A statement or test of a handler, as the check counts them: every line
// but a jump and an UNKNOWN COMMAND line.
bool IsItem(const RawLine& Line) {
    return Line.What != Kind::Jump && Line.What != Kind::Skipped;
}

// Whether a handler's conditional jumps forward cross: one jumps from inside
// the block of another to past its end, both to statements. IF blocks cannot
// nest so, and the passes misstate such a handler: it is written with
// explicit jumps at once. A handler whose offsets do not rise, line by line
// as in every listing the decompiler makes, is left to the passes and the
// check.
std::optional<FlowParting> CrossingJumps(const RawListing& Raw, const HandlerLines& H) {
    if (H.End == H.Begin || !Raw.Sections()[Raw.SectionOf(H.Begin)].Rising)
        return std::nullopt;
    const auto ItemsBefore = [&](std::size_t Line) {
        return static_cast<std::size_t>(
            std::count_if(Raw.Read().begin() + static_cast<std::ptrdiff_t>(H.Begin),
                          Raw.Read().begin() + static_cast<std::ptrdiff_t>(Line), IsItem));
    };
    struct Block {
        std::size_t From, To; // the conditional's line, its target's line
    };
    std::vector<Block> Open;
    for (const RawListing::FlowLine F : Raw.FlowLinesIn(H.Begin, H.End)) {
        const std::size_t i = F.Line;
        const RawLine& Line = Raw[i];
        if (Line.What != Kind::Conditional || Line.Target <= Line.Offset)
            continue;
        const std::size_t To = FindRising(Raw, Line.Target, i, H.End);
        if (To == H.End || !IsItem(Raw[To]))
            continue;
        while (!Open.empty() && Open.back().To <= i)
            Open.pop_back();
        if (!Open.empty() && Open.back().To < To) {
            FlowParting P;
            P.Statement = ItemsBefore(i);
            P.Line = Raw.Whole(i);
            P.Why = "it jumps out of the block that the test at statement " +
                    std::to_string(ItemsBefore(Open.back().From)) + " (" +
                    Raw.Whole(Open.back().From) +
                    ") jumps over, past its end: the blocks would cross";
            return P;
        }
        Open.push_back({i, To});
    }
    return std::nullopt;
}

// Adds to Out the jumps of Lines whose targets no line of the listing
// holds.
void JumpsOutside(const RawListing& Raw, const OffsetIndex& Index, std::span<const Line> Lines,
                  std::vector<OutsideJump>& Out) {
    for (const Line& L : Lines) {
        if (!L.NamesLabel())
            continue;
        const std::int64_t Target = L.Target();
        if (Index.Holds(Target))
            continue;
        OutsideJump Jump{L.Offset(), Target, NoOffset};
        if (Target != NoOffset)
            if (const std::size_t At = Index.Around(Raw, Target); At != OffsetIndex::Missing)
                Jump.Inside = Raw[At].Offset;
        Out.push_back(Jump);
    }
}

// Copies Text to Out. Most lines are short, and a short text is copied in
// two moves of a fixed size that overlap, where a call of memcpy costs more.
void CopyShort(char* Out, std::string_view Text) {
    const char* From = Text.data();
    const std::size_t Size = Text.size();
    if (Size >= 16) {
        std::memcpy(Out, From, Size);
    } else if (Size >= 8) {
        std::memcpy(Out, From, 8);
        std::memcpy(Out + Size - 8, From + Size - 8, 8);
    } else if (Size >= 4) {
        std::memcpy(Out, From, 4);
        std::memcpy(Out + Size - 4, From + Size - 4, 4);
    } else if (Size >= 2) {
        std::memcpy(Out, From, 2);
        std::memcpy(Out + Size - 2, From + Size - 2, 2);
    } else if (Size == 1) {
        *Out = *From;
    }
}

// Marks the handlers whose blocks would cross, to be written with explicit
// jumps without the passes: in Explicit by handler, in Untouched by
// section, with why in Partings.
void FindCrossingJumps(const RawListing& Raw, const std::vector<HandlerLines>& Handlers,
                       std::vector<bool>& Explicit, std::vector<bool>& Untouched,
                       std::vector<FlowParting>& Partings) {
    Explicit.assign(Handlers.size(), false);
    Untouched.assign(Raw.Sections().size(), false);
    for (std::size_t h = 0; h < Handlers.size(); ++h) {
        if (std::optional<FlowParting> P = CrossingJumps(Raw, Handlers[h])) {
            P->Handler = h;
            P->Name = Handlers[h].Name;
            Partings.push_back(std::move(*P));
            Explicit[h] = true;
            Untouched[Raw.SectionOf(Handlers[h].Begin)] = true;
        }
    }
}

void SortByHandler(std::vector<FlowParting>& Partings) {
    std::stable_sort(
        Partings.begin(), Partings.end(),
        [](const FlowParting& A, const FlowParting& B) { return A.Handler < B.Handler; });
}

// The tidy step over the whole listing at once, for a listing whose
// handlers its texts may tell otherwise than its lines' kinds.
TidiedListing TidyWhole(const RawListing& Raw) {
    const OffsetIndex Index(Raw);
    const std::vector<HandlerLines> Handlers = FindHandlers(Raw);

    TidiedListing Out;
    std::vector<bool> Explicit;
    std::vector<bool> Untouched;
    FindCrossingJumps(Raw, Handlers, Explicit, Untouched, Out.Explicit);
    Out.Passed = RunPasses(Raw, Index, Untouched);

    // The check: a handler whose blocks part from the code is written with
    // explicit jumps too.
    const std::vector<Line>& Shown = Out.Passed.Lines;
    const std::vector<TidiedHandler> Laid = FindTidiedHandlers(Shown);
    for (std::size_t h = 0; h < Handlers.size() && h < Laid.size(); ++h) {
        if (Explicit[h])
            continue;
        FlowParting P;
        if (!HandlerParts(Raw, Index, Handlers[h],
                          std::span(Shown).subspan(Laid[h].Begin, Laid[h].End - Laid[h].Begin), P))
            continue;
        P.Handler = h;
        P.Name = Handlers[h].Name;
        Out.Explicit.push_back(std::move(P));
        Explicit[h] = true;
    }
    SortByHandler(Out.Explicit);
    if (!Out.Explicit.empty())
        WriteExplicitHandlers(Raw, Handlers, Laid, Explicit, Out.Passed);
    JumpsOutside(Raw, Index, Out.Passed.Lines, Out.Outside);
    return Out;
}

// The tidy step a section at a time. As soon as the passes have laid out a
// handler, it is checked, written with explicit jumps where its blocks part
// from the code, and handed on; only the raw listing and what the passes
// keep for every line stay for the whole run.
//
// A handler written with explicit jumps has a label line before each
// offset that a jump of the finished listing names. A jump of a handler
// further on that the passes made a block of names no label, unless that
// handler is written with explicit jumps too, which its check tells only
// later: where such a jump names an offset of this handler that no other
// jump names, this handler and all after it wait until the last one is
// checked.
class ByHandler {
  public:
    ByHandler(const RawListing& Listing, const LineSink& To)
        : Raw(Listing), Index(Listing), Handlers(FindHandlers(Listing)), Take(To),
          HandlerOf(Listing.Sections().size(), None) {
        for (std::size_t h = 0; h < Handlers.size(); ++h)
            HandlerOf[Raw.SectionOf(Handlers[h].Begin)] = h;
    }

    // Runs the tidy step; the texts made for the lines are kept in Made.
    TidyReport Run(MadeTexts& Made) {
        std::vector<bool> Untouched;
        FindCrossingJumps(Raw, Handlers, Explicit, Untouched, Report.Explicit);
        PassedListing Passed =
            RunPasses(Raw, Index, Untouched, [this](const LaidSection& S) { Finish(S); });
        for (Waiting& W : Held) {
            const std::size_t h = HandlerOf[W.Section];
            if (h != None && Explicit[h])
                Hand(Rewritten(h, W.Lines, HeldNamed, Passed.Made));
            else
                Hand(W.Lines);
        }
        SortByHandler(Report.Explicit);
        Made = std::move(Passed.Made);
        return std::move(Report);
    }

  private:
    static constexpr std::size_t None = ~std::size_t{0};

    void Finish(const LaidSection& S) {
        const std::size_t h = HandlerOf[S.Section];
        if (h != None && !Explicit[h]) {
            FlowParting P;
            if (HandlerParts(Raw, Index, Handlers[h], S.Lines.subspan(1), P)) {
                P.Handler = h;
                P.Name = Handlers[h].Name;
                Report.Explicit.push_back(std::move(P));
                Explicit[h] = true;
                NoteJumps(h);
            }
        }
        const bool Rewrite = h != None && Explicit[h];
        if (Held.empty() && (!Rewrite || !Doubtful(h, S)))
            return Hand(Rewrite ? Rewritten(h, S.Lines, S.Named, S.Made) : S.Lines);
        if (Held.empty())
            HeldNamed.assign(S.Named.begin(), S.Named.end());
        Held.push_back({S.Section, {S.Lines.begin(), S.Lines.end()}});
    }

    // The lines of a handler's section written with explicit jumps: the
    // line that begins it, then the handler's lines.
    std::span<const Line> Rewritten(std::size_t h, std::span<const Line> Lines,
                                    std::span<const std::int64_t> Named, MadeTexts& Made) {
        Written.clear();
        Written.push_back(Lines[0]);
        WriteExplicitHandler(Raw, Handlers[h], Named, Also, Lines.subspan(1), Made, Written);
        return Written;
    }

    // Hands finished lines on.
    void Hand(std::span<const Line> Lines) {
        JumpsOutside(Raw, Index, Lines, Report.Outside);
        Take(Lines);
    }

    // The targets of handler h's jumps, which all name labels once it is
    // written with explicit jumps.
    void NoteJumps(std::size_t h) {
        for (const RawListing::FlowLine F : Raw.FlowLinesIn(Handlers[h].Begin, Handlers[h].End))
            if (Raw[F.Line].IsJump())
                Also.push_back(Raw[F.Line].Target);
        std::sort(Also.begin(), Also.end());
        Also.erase(std::unique(Also.begin(), Also.end()), Also.end());
    }

    // Whether a jump that the passes made a block of, in a handler after h
    // and not yet checked, names an offset of h that no other jump names.
    bool Doubtful(std::size_t h, const LaidSection& S) {
        if (Raw.OffsetsRise()) // no two handlers list the same offset
            return false;
        if (!GoneFound) {
            // Every jump whose target no line names is one that the passes
            // made a block of.
            for (const RawListing::FlowLine F : Raw.FlowLines())
                if (const RawLine& L = Raw[F.Line];
                    L.IsJump() && !std::binary_search(S.Named.begin(), S.Named.end(), L.Target))
                    Gone.push_back({L.Target, F.Section});
            std::sort(Gone.begin(), Gone.end(),
                      [](const Unnamed& A, const Unnamed& B) { return A.Target < B.Target; });
            GoneFound = true;
        }
        const HandlerLines& H = Handlers[h];
        if (H.End == H.Begin || Gone.empty())
            return false;
        const bool Rising = Raw.Sections()[Raw.SectionOf(H.Begin)].Rising;
        const std::int64_t Lowest = Rising ? Raw[H.Begin].Offset : 0;
        for (auto g = std::lower_bound(
                 Gone.begin(), Gone.end(), Lowest,
                 [](const Unnamed&U, std::int64_t Offset) { return U.Target < Offset; });
             g != Gone.end() && (!Rising || g->Target <= Raw[H.End - 1].Offset); ++g) {
            const std::size_t Other = HandlerOf[g->Section];
            if (Other == None || Other <= h ||
                std::binary_search(Also.begin(), Also.end(), g->Target))
                continue;
            const std::size_t At = Rising ? FindRising(Raw, g->Target, H.Begin, H.End)
                                          : Index.Find(g->Target, H.Begin, H.End);
            if (At != H.End)
                return true;
        }
        return false;
    }

    const RawListing& Raw;
    const OffsetIndex Index;
    const std::vector<HandlerLines> Handlers;
    const LineSink& Take;
    std::vector<std::size_t> HandlerOf; // by section, its handler or None
    std::vector<bool> Explicit;         // by handler
    TidyReport Report;
    // The targets of the jumps of the handlers the check found parting, sorted.
    std::vector<std::int64_t> Also;
    // The jumps made blocks of whose targets nothing else names, by target.
    struct Unnamed {
        std::int64_t Target;
        std::uint32_t Section;
    };
    std::vector<Unnamed> Gone;
    bool GoneFound = false;
    std::vector<Line> Written; // a handler written with explicit jumps
    // The sections that wait, from the first handler whose labels are in
    // doubt on, and the targets the passed lines name.
    struct Waiting {
        std::size_t Section;
        std::vector<Line> Lines;
    };
    std::vector<Waiting> Held;
    std::vector<std::int64_t> HeldNamed;
};

} // namespace

TidiedListing TidyListing(const RawListing& Raw) {
    if (!Raw.Regular())
        return TidyWhole(Raw);
    TidiedListing Out;
    std::vector<Line>& Lines = Out.Passed.Lines;
    TidyReport Report = ByHandler(Raw, [&Lines](std::span<const Line> Laid) {
                            Lines.insert(Lines.end(), Laid.begin(), Laid.end());
                        }).Run(Out.Passed.Made);
    Out.Explicit = std::move(Report.Explicit);
    Out.Outside = std::move(Report.Outside);
    return Out;
}

TidyReport TidyListing(const RawListing& Raw, const LineSink& Take) {
    if (!Raw.Regular()) {
        TidiedListing Whole = TidyWhole(Raw);
        Take(Whole.Lines());
        return {std::move(Whole.Explicit), std::move(Whole.Outside)};
    }
    MadeTexts Made;
    return ByHandler(Raw, Take).Run(Made);
}

Listing LinesOf(const TidiedListing& Tidied) {
    Listing Out;
    Out.reserve(Tidied.Lines().size());
    AppendLinesOf(Tidied.Lines(), Out);
    return Out;
}

void AppendLinesOf(std::span<const Line> Lines, Listing& Out) {
    for (const Line& L : Lines) {
        std::string Text(L.Indent, ' ');
        Text += L.Text;
        Out.push_back(std::move(Text));
    }
}

// Lines go out a batch at a time, copied into one buffer; a line longer than
// a batch (a deeply nested one) goes out a batch of its indent at a time.
constexpr std::size_t Batch = 64 * 1024;
// An indent of up to 16 blanks is written as 16, the line after it over the
// rest: the buffer has room for them past the batch.
constexpr std::string_view Blanks = "                ";

LineWriter::LineWriter(const std::function<void(std::string_view)>& Write)
    : Out(Write), Buffer(std::make_unique_for_overwrite<char[]>(Batch + Blanks.size())) {}

void LineWriter::Flush() {
    if (Used > 0)
        Out(std::string_view(Buffer.get(), Used));
    Used = 0;
}

void LineWriter::Put(std::span<const Line> Lines) {
    for (const Line& L : Lines) {
        const std::size_t Size = std::size_t{L.Indent} + L.Text.size() + 1;
        if (Used + Size > Batch)
            Flush();
        if (Size <= Batch) {
            char* At = Buffer.get() + Used;
            if (L.Indent <= Blanks.size()) // most indents are a few blanks
                std::memcpy(At, Blanks.data(), Blanks.size());
            else
                std::fill_n(At, L.Indent, ' ');
            CopyShort(At + L.Indent, L.Text);
            At[Size - 1] = '\n';
            Used += Size;
            continue;
        }
        for (std::size_t Left = L.Indent; Left > 0;) {
            const std::size_t Part = std::min(Left, Batch);
            std::fill_n(Buffer.get(), Part, ' ');
            Out(std::string_view(Buffer.get(), Part));
            Left -= Part;
        }
        Out(std::string(L.Text) + '\n');
    }
}

TidyReport TidyListing(Listing& Lines) {
    const RawListing Raw(Lines);
    TidiedListing Tidied = TidyWhole(Raw);
    Lines = LinesOf(Tidied);
    return {std::move(Tidied.Explicit), std::move(Tidied.Outside)};
}

void RunPasses(Listing& Lines) {
    const RawListing Raw(Lines);
    const OffsetIndex Index(Raw);
    TidiedListing Tidied;
    Tidied.Passed = RunPasses(Raw, Index, std::vector<bool>(Raw.Sections().size(), false));
    Lines = LinesOf(Tidied);
}

} // namespace vo::tidy
