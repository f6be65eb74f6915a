#include "tidy/ExplicitJumps.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vo::tidy {

namespace {

// Every offset that a jump of the finished listing names: the jumps of the
// handlers that keep their blocks, and every jump of those written
// explicitly.
std::vector<std::int64_t> NamedTargets(const RawListing& Raw,
                                       const std::vector<HandlerLines>& Handlers,
                                       const std::vector<TidiedHandler>& Laid,
                                       const std::vector<bool>& Explicit,
                                       const std::vector<Line>& Lines) {
    std::vector<std::int64_t> Named;
    std::size_t h = 0;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        while (h < Laid.size() && Laid[h].End <= i)
            ++h;
        const bool Rewritten = h < Laid.size() && i >= Laid[h].Begin && Explicit[h];
        if (!Rewritten && Lines[i].NamesLabel())
            Named.push_back(Lines[i].Target());
    }
    for (std::size_t k = 0; k < Handlers.size(); ++k)
        if (Explicit[k])
            for (std::size_t i = Handlers[k].Begin; i < Handlers[k].End; ++i)
                if (Raw[i].IsJump())
                    Named.push_back(Raw[i].Target);
    std::sort(Named.begin(), Named.end());
    Named.erase(std::unique(Named.begin(), Named.end()), Named.end());
    return Named;
}

// Appends the explicit lines of one handler: a label line, after an empty
// line, before the first line of each named offset; every statement two
// blanks in, its jump naming a label. UNKNOWN COMMAND lines go, as in any
// tidied listing.
void WriteHandler(const RawListing& Raw, const HandlerLines& H, std::span<const std::int64_t> Named,
                  std::span<const std::int64_t> Also, MadeTexts& Made, std::vector<Line>& Out) {
    // The offsets labelled so far, sorted; they mostly rise from line to line.
    std::vector<std::int64_t> Labelled;
    const auto FirstTime = [&Labelled](std::int64_t Offset) {
        const auto At = std::lower_bound(Labelled.begin(), Labelled.end(), Offset);
        if (At != Labelled.end() && *At == Offset)
            return false;
        Labelled.insert(At, Offset);
        return true;
    };
    for (std::size_t i = H.Begin; i < H.End; ++i) {
        const RawLine& Read = Raw[i];
        if (Read.Offset != NoOffset &&
            (std::binary_search(Named.begin(), Named.end(), Read.Offset) ||
             std::binary_search(Also.begin(), Also.end(), Read.Offset)) &&
            FirstTime(Read.Offset)) {
            Out.push_back(Line::Added(Form::Empty));
            Out.push_back(Line::Added(Form::Label, KeepLabelLine(Made, Read.Offset), Read.Offset));
        }
        if (Read.What == Kind::Skipped)
            continue;
        Line& L = Out.emplace_back();
        L.Text = Read.Text;
        L.SetOffset(Read.Offset);
        L.Indent = 2;
        L.From = Read.What;
        if (Read.IsJump()) { // the jump keeps its place in the line; its target becomes a name
            L.SetTarget(Read.Target);
            L.Text = KeepWithLabelName(Made, Read.Text, Read.TargetDigits);
        }
    }
}

// The end of a handler's laid-out lines before the empty lines at their end.
std::size_t BodyEnd(std::span<const Line> Lines) {
    std::size_t End = Lines.size();
    while (End > 0 && Lines[End - 1].What == Form::Empty)
        --End;
    return End;
}

} // namespace

void WriteExplicitHandler(const RawListing& Raw, const HandlerLines& H,
                          std::span<const std::int64_t> Named, std::span<const std::int64_t> Also,
                          std::span<const Line> Laid, MadeTexts& Made, std::vector<Line>& Out) {
    WriteHandler(Raw, H, Named, Also, Made, Out);
    Out.insert(Out.end(), Laid.begin() + static_cast<std::ptrdiff_t>(BodyEnd(Laid)), Laid.end());
}

void WriteExplicitHandlers(const RawListing& Raw, const std::vector<HandlerLines>& Handlers,
                           const std::vector<TidiedHandler>& Laid,
                           const std::vector<bool>& Explicit, PassedListing& Listing) {
    const std::vector<std::int64_t> Named =
        NamedTargets(Raw, Handlers, Laid, Explicit, Listing.Lines);
    const std::vector<Line>& Lines = Listing.Lines;
    // The empty lines before the next heading stay as the layout put them.
    const auto LaidOf = [&](std::size_t h) {
        return std::span(Lines).subspan(Laid[h].Begin, Laid[h].End - Laid[h].Begin);
    };
    // Room for the lines at once: the laid-out lines that stay, and for each
    // handler written anew one line for each raw line, and an empty line and
    // a label line for each named offset among its offsets.
    std::size_t Room = Lines.size();
    for (std::size_t h = 0; h < Laid.size() && h < Handlers.size(); ++h) {
        if (!Explicit[h])
            continue;
        std::int64_t Lowest = INT64_MAX;
        std::int64_t Highest = NoOffset;
        for (std::size_t i = Handlers[h].Begin; i < Handlers[h].End; ++i) {
            Lowest = Raw[i].Offset == NoOffset ? Lowest : std::min(Lowest, Raw[i].Offset);
            Highest = std::max(Highest, Raw[i].Offset);
        }
        const auto Labels =
            Highest < Lowest
                ? std::size_t{0}
                : static_cast<std::size_t>(std::upper_bound(Named.begin(), Named.end(), Highest) -
                                           std::lower_bound(Named.begin(), Named.end(), Lowest));
        Room += Handlers[h].End - Handlers[h].Begin + 2 * Labels;
        Room -= BodyEnd(LaidOf(h));
    }
    std::vector<Line> Out;
    Out.reserve(Room);
    std::size_t From = 0;
    for (std::size_t h = 0; h < Laid.size() && h < Handlers.size(); ++h) {
        if (!Explicit[h])
            continue;
        Out.insert(Out.end(), Lines.begin() + static_cast<std::ptrdiff_t>(From),
                   Lines.begin() + static_cast<std::ptrdiff_t>(Laid[h].Begin));
        WriteExplicitHandler(Raw, Handlers[h], Named, {}, LaidOf(h), Listing.Made, Out);
        From = Laid[h].End;
    }
    Out.insert(Out.end(), Lines.begin() + static_cast<std::ptrdiff_t>(From), Lines.end());
    Listing.Lines = std::move(Out);
}

} // namespace vo::tidy
