// Listing lines to and from the text of the display.
#pragma once

#include "common/VOTypes.h"

#include <QString>

#include <string>
#include <string_view>

namespace vo::app {

// Listing lines are 8-bit and plain ASCII but for the pound sign, which object
// listings hold as its UTF-8 bytes C2 A3. Reading the lines as UTF-8 shows that
// sign as "£", and writing the display back as UTF-8 gives the same bytes, so
// a listing shown and read back is unchanged.

// The lines joined by line feeds; no lines give the empty text.
QString ListingToText(const Listing& Lines);

// The text split at line feeds (and at the editor's paragraph and line
// separators), each line as UTF-8; the empty text is a listing of no lines.
Listing TextToListing(const QString& Text);

// A path or name as the library takes it (UTF-8), and back.
std::string ToBytes(const QString& Text);
QString FromBytes(std::string_view Text);

} // namespace vo::app
