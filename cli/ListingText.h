// Listings as plain text files: lines separated by line feeds.
#pragma once

#include "common/VOTypes.h"

#include <string>
#include <string_view>

namespace vo::cli {

// Splits text into lines at each line feed. A final line feed adds no empty
// line, and a carriage return directly before a line feed is dropped. Empty
// text has no lines.
Listing ReadListingText(std::string_view Text);

// Each line's bytes as they stand, each followed by one line feed.
std::string WriteListingText(const Listing& Lines);

} // namespace vo::cli
