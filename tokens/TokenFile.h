// Token files: the game source with keywords stored as one-byte tokens.
#pragma once

#include "common/VOTypes.h"

#include <functional>
#include <string>
#include <string_view>

namespace vo {

// Turns the bytes of a token file into its listing. Accepts any bytes.
Listing Detokenise(const VOByteArray& Data);

// The same listing as text, every line ended by a line feed, handed to Write
// a piece of some KiB at a time, so that a listing many times the size of
// its file (a run of blanks is one byte) is never held whole. The pieces
// joined are WriteListingText(Detokenise(Data)).
void DetokeniseText(const VOByteArray& Data, const std::function<void(std::string_view)>& Write);

// The first line of the listing: "Author: " and the name in the author field.
std::string AuthorLine(const VOByteArray& Data);

// Writes a listing (at least one line) as the bytes of a token file.
// Output is emptied first.
void Tokenise(VOByteArray& Output, const Listing& Lines);

// Tokenise for a listing text as read from a file, its lines split as
// ReadListingText splits them, without a string for each line. Output is
// emptied first. Returns the number of lines: a text of none gives no file.
std::size_t TokeniseText(VOByteArray& Output, std::string_view Text);

// Tokenise a piece at a time, for a listing read line by line: the author
// field from the listing's first line, the codes of each line from the third
// on, then the trailer. Each appends to Output.
void AppendAuthorField(VOByteArray& Output, std::string_view FirstLine);
void AppendListingLine(VOByteArray& Output, std::string_view Line);
void AppendTrailer(VOByteArray& Output);

} // namespace vo
