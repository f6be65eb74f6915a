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
    const std::vector<RawListing::FlowLine>& Flow = Raw.FlowLines();
    for (auto f = std::lower_bound(
             Flow.begin(), Flow.end(), H.Begin,
             [](const RawListing::FlowLine&F, std::size_t Line) { return F.Line < Line; });
         f != Flow.end() && f->Line < H.End; ++f) {
        const std::size_t i = f->Line;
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

// The jumps of the listing whose targets no line holds.
std::vector<OutsideJump> JumpsOutside(const RawListing& Raw, const OffsetIndex& Index,
                                      const std::vector<Line>& Lines) {
    std::vector<OutsideJump> Out;
    for (const Line& L : Lines) {
        if (!L.NamesLabel() || Index.Holds(L.Target))
            continue;
        OutsideJump Jump{L.Offset, L.Target, NoOffset};
        if (L.Target != NoOffset)
            if (const std::size_t At = Index.Around(Raw, L.Target); At != OffsetIndex::Missing)
                Jump.Inside = Raw[At].Offset;
        Out.push_back(Jump);
    }
    return Out;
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

} // namespace

TidiedListing TidyListing(const RawListing& Raw) {
    const OffsetIndex Index(Raw);
    const std::vector<HandlerLines> Handlers = FindHandlers(Raw);

    // Handlers whose blocks would cross are written with explicit jumps
    // without the passes.
    TidiedListing Out;
    std::vector<bool> Explicit(Handlers.size(), false);
    std::vector<bool> Untouched(Raw.Sections().size(), false);
    for (std::size_t h = 0; h < Handlers.size(); ++h) {
        if (std::optional<FlowParting> P = CrossingJumps(Raw, Handlers[h])) {
            P->Handler = h;
            P->Name = Handlers[h].Name;
            Out.Explicit.push_back(std::move(*P));
            Explicit[h] = true;
            Untouched[Raw.SectionOf(Handlers[h].Begin)] = true;
        }
    }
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
    std::stable_sort(
        Out.Explicit.begin(), Out.Explicit.end(),
        [](const FlowParting& A, const FlowParting& B) { return A.Handler < B.Handler; });
    if (!Out.Explicit.empty())
        WriteExplicitHandlers(Raw, Handlers, Laid, Explicit, Out.Passed);
    Out.Outside = JumpsOutside(Raw, Index, Out.Passed.Lines);
    return Out;
}

Listing LinesOf(const TidiedListing& Tidied) {
    Listing Out;
    Out.reserve(Tidied.Lines().size());
    for (const Line& L : Tidied.Lines()) {
        std::string Text(L.Indent, ' ');
        Text += L.Text;
        Out.push_back(std::move(Text));
    }
    return Out;
}

void WriteLines(const TidiedListing& Tidied, const std::function<void(std::string_view)>& Write) {
    // Lines go out a batch at a time, copied into one buffer; a line longer
    // than a batch (a deeply nested one) goes out a batch of its indent at a
    // time.
    constexpr std::size_t Batch = 64 * 1024;
    // An indent of up to 16 blanks is written as 16, the line after it
    // over the rest: the buffer has room for them past the batch.
    constexpr std::string_view Blanks = "                ";
    const std::unique_ptr<char[]> Buffer =
        std::make_unique_for_overwrite<char[]>(Batch + Blanks.size());
    std::size_t Used = 0;
    const auto Flush = [&] {
        if (Used > 0)
            Write(std::string_view(Buffer.get(), Used));
        Used = 0;
    };
    for (const Line& L : Tidied.Lines()) {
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
            Write(std::string_view(Buffer.get(), Part));
            Left -= Part;
        }
        Write(std::string(L.Text) + '\n');
    }
    Flush();
}

TidyReport TidyListing(Listing& Lines) {
    const RawListing Raw(Lines);
    TidiedListing Tidied = TidyListing(Raw);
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
