// Object files: the compiled game, decompiled into a listing.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vo {

// Decompiles an object file of the given variant (0 base, other e).
// With Tidy set, the listing is rebuilt into blocks and laid out.
// Accepts any bytes.
Listing Decompile(const VOByteArray& Data, std::uint8_t Variant, bool Tidy);

// The same listing as one text, every line ended by a line feed.
std::string DecompileText(const VOByteArray& Data, std::uint8_t Variant, bool Tidy);

// The raw listing (as DecompileText gives it without tidying) handed to Write
// a character's lines at a time.
void DecompileRawText(const VOByteArray& Data, std::uint8_t Variant,
                      const std::function<void(std::string_view)>& Write);

// How many bytes of code the listing walks: the sum of the characters' code
// ranges. A file the kit makes walks each byte of its code at most once;
// handlers that overlap walk some bytes again, and the listing repeats them.
std::uint64_t ListingWalk(const VOByteArray& Data, std::uint8_t Variant);

// Why a file's handlers overlap too far to be tidied: its listing would walk
// more bytes of code than the file holds, listing some of them again, so
// that the listing, and the tidy step's memory with it, is no longer bounded
// by the file's size. Nothing for a file the kit makes. The raw listing can
// still be written a character at a time.
std::optional<std::string> OverlapTooFar(const VOByteArray& Data, std::uint8_t Variant);

// The offset of a listing line that came from no statement: header, label,
// ELSE, ENDIF and layout lines.
inline constexpr std::int64_t NoOffset = -1;

// Something a reader of an object file's listing should know, beside it.
struct ListingWarning {
    enum class Kind : std::uint8_t {
        // A jump names a place that no line of the listing holds: inside a
        // statement, in the header, or outside the file.
        JumpOutside,
        // A character's code is listed under another character: the
        // characters' ACTION addresses do not rise in character order.
        HandlerOutOfOrder,
    };
    Kind What = Kind::JumpOutside;
    // The jump's offset; for a handler out of order, the offset its code
    // begins at. NoOffset when there is none.
    std::int64_t Offset = NoOffset;
    std::string Text; // one sentence, without a full stop
};

// An object file's listing with the file offset of every line.
struct ObjectListing {
    Listing Lines;
    // One for each line: the offset of the statement the line came from, or
    // NoOffset.
    std::vector<std::int64_t> Offsets;
    std::vector<ListingWarning> Warnings;
    // Why the listing was not tidied although tidying was asked for: then
    // Lines is the raw listing. Empty when it was tidied (or not asked).
    std::string NotTidied;
};

// The listing with offsets and warnings; with Tidy, tidied where it can be.
ObjectListing DecompileListing(const VOByteArray& Data, std::uint8_t Variant, bool Tidy);

struct TidyReport;

// The tidied listing, with what the tidy step did.
Listing DecompileTidied(const VOByteArray& Data, std::uint8_t Variant, TidyReport& Report);

} // namespace vo
