// The tidy step over a raw object listing. Internal to the object decoder;
// declared here so that tests can feed it raw listings directly.
#pragma once

#include "common/VOTypes.h"

namespace vo {

// Rewrites a raw object listing in place: IF/ELSE/ENDIF blocks, labels,
// prefixes stripped, blocks balanced, lines indented.
void TidyListing(Listing& Lines);

} // namespace vo
