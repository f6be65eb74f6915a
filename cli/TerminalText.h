// Text bound for a terminal. Names come from file systems and disc
// catalogues and may hold any byte; printed raw, an escape sequence in a name
// could clear the screen or retitle the window.
#pragma once

#include <string>
#include <string_view>

namespace vo::cli {

// Text with every control byte shown as \xNN: C0 controls, DEL, C1 controls
// (raw or encoded in UTF-8) and bytes that are not part of valid UTF-8.
// Everything else, UTF-8 names among it, stays as it is.
std::string Escaped(std::string_view Text);

} // namespace vo::cli
