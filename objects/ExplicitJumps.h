// A handler written with its jumps explicit: its statements in order, a
// conditional jump as one line in the sense of the code (IF c GOTO LabelXXXX
// jumps when c holds), GOTO LabelXXXX, and LABEL LabelXXXX before each
// statement that a jump targets. What the tidy step writes for a handler
// whose blocks would not tell the truth about the code.
#pragma once

#include "objects/ListingStore.h"

#include <span>
#include <string_view>
#include <unordered_set>

namespace vo::tidy {

// Appends the explicit lines of a handler, laid out as the tidy step lays out
// a listing (statements indented by two, label lines at the margin after an
// empty line), to Out. RawLines are the handler's raw statement lines; a
// label line goes before the first line of each offset in Named. UNKNOWN
// COMMAND lines go, as in any tidied listing.
void WriteExplicitHandler(std::span<const std::string_view> RawLines,
                          const std::unordered_set<std::string_view>& Named, ListingStore& Out);

} // namespace vo::tidy
