// vo compile: a listing of an object file back into an object file.
#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>

namespace vo::cli {

// vo compile LISTING -o OUT [--as O|eO] [--base FILE] [--force]
// vo compile --out-dir DIR LISTING... [--as O|eO]
// The variant comes from --as or from OUT's name. Each finding that stops a
// listing is named on Err as "vo: LISTING:LINE: reason", and nothing is
// written for it.
int RunCompile(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err);

} // namespace vo::cli
