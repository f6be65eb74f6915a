// Handlers written with their jumps explicit: their statements in order, a
// conditional jump as one line in the sense of the code (IF c GOTO LabelXXXX
// jumps when c holds), GOTO LabelXXXX, and LABEL LabelXXXX before each
// statement that a jump of the listing names. What the tidy step writes for
// a handler whose blocks would not tell the truth about the code.
#pragma once

#include "tidy/ControlFlow.h"
#include "tidy/Passes.h"
#include "tidy/RawListing.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vo::tidy {

// Writes the handlers that Explicit marks in place of their laid-out lines
// in Listing (Laid tells where each handler's lines are). The empty lines
// that the layout put before the next DEFINE line stay.
void WriteExplicitHandlers(const RawListing& Raw, const std::vector<HandlerLines>& Handlers,
                           const std::vector<TidiedHandler>& Laid,
                           const std::vector<bool>& Explicit, PassedListing& Listing);

// Appends to Out the explicit lines of handler H, written in place of its
// laid-out lines Laid, and the empty lines at the end of Laid. Named and
// Also (both sorted) hold the offsets that the jumps of the finished
// listing name; Made keeps the texts made.
void WriteExplicitHandler(const RawListing& Raw, const HandlerLines& H,
                          std::span<const std::int64_t> Named, std::span<const std::int64_t> Also,
                          std::span<const Line> Laid, MadeTexts& Made, std::vector<Line>& Out);

} // namespace vo::tidy
