// Listings as plain text files.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo {

// The UTF-8 byte-order mark, which some editors put before the first line.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Splits text into lines. A line ends at a line feed, at a carriage return
// and line feed together, or at a carriage return alone (the 8-bit machine's
// own text files and old editors end lines that way). A final line end adds
// no empty line; empty text has no lines.
Listing ReadListingText(std::string_view Text);

// The same lines handed to Line one at a time, in order, as views into Text.
void ForEachListingLine(std::string_view Text, const std::function<void(std::string_view)>& Line);

// The same lines as views into Text.
std::vector<std::string_view> ListingLineViews(std::string_view Text);

// Each line's bytes as they stand, each followed by one line feed.
std::string WriteListingText(const Listing& Lines);

// Whether bytes read as a listing text: valid UTF-8 (object listings hold
// the pound sign as C2 A3) with no control byte but the tab, line feed, form
// feed and carriage return. Token and object files fail it: their keyword
// and code bytes from 128 up stand alone.
bool LooksLikeText(std::span<const std::uint8_t> Bytes);

} // namespace vo
