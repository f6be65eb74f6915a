// Object files: the compiled game, decompiled into a listing.
#pragma once

#include "common/VOTypes.h"
#include "tidy/ControlFlow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo {

// Decompiles an object file of the given variant (0 base, other e).
// With Tidy set, the listing is rebuilt into blocks and laid out.
// Accepts any bytes.
Listing Decompile(const VOByteArray& Data, std::uint8_t Variant, bool Tidy);

// How many bytes of code the listing walks: the sum of the characters' code
// ranges. A file the kit makes walks each byte of its code at most once;
// handlers that overlap walk some bytes again, and the listing repeats them.
std::uint64_t ListingWalk(const VOByteArray& Data, Variant Of);

// The most code the tidy step takes from a file larger than the machine
// addresses (64 KiB): what the handlers of a 64 KiB file can walk at most,
// 64 KiB in one handler and 2 MiB in all. Every file up to 64 KiB is tidied.
inline constexpr std::uint64_t TidyHandlerWalkMost = 64 * 1024;
inline constexpr std::uint64_t TidyWalkMost = 32 * TidyHandlerWalkMost;

// Why the tidy step refuses a file: larger than 64 KiB, and walking more
// code than those bounds. Nothing for any other file.
std::optional<std::string> TidyRefused(const VOByteArray& Data, Variant Of);

// The most code the raw listing walks: as much as the file holds, each byte
// once, or 64 MiB (some 700 MB of text, 32 times what the handlers of a
// 64 KiB file can walk), whichever is more. Handlers that overlap further
// list the same code over and over: a 16 MiB file whose 32 handlers all list
// the same code would walk 512 MiB, some 6 GB of text.
inline constexpr std::uint64_t RawWalkAtLeast = 64 * 1024 * 1024;
std::uint64_t RawWalkMost(std::size_t FileSize);

// Why the raw listing refuses a file: its handlers walk more code than
// RawWalkMost. Nothing for any other file; every file up to 64 KiB is
// listed.
std::optional<std::string> RawRefused(const VOByteArray& Data, Variant Of);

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
    // begins at.
    std::int64_t Offset = NoOffset;
    std::string Text; // one sentence, without a full stop
};

// The characters whose code is listed under another: their ACTION addresses
// do not rise in character order. Empty for a file the kit makes.
std::vector<ListingWarning> HandlersOutOfOrder(const VOByteArray& Data, Variant Of);

// An object file decoded: its listing with the file offset of every line,
// and what a reader should know beside it.
struct ObjectListing {
    Listing Lines;
    // One for each line: the offset of the statement the line came from, or
    // NoOffset.
    std::vector<std::int64_t> Offsets;
    std::vector<ListingWarning> Warnings;
    // The handlers the tidy step wrote with explicit jumps, and why.
    std::vector<tidy::FlowParting> Explicit;
    // Why the listing was refused (TidyRefused, or RawRefused for a raw
    // listing): then there are no lines. Empty otherwise.
    std::string Refused;
};

struct DecodeOptions {
    // Rebuild the listing into blocks and lay it out; the raw listing
    // without.
    bool Tidy = true;
    // With a writer: begin each line with its offset column, the offset in
    // at least four hexadecimal digits and a blank, or five blanks where the
    // line has none.
    bool Offsets = false;
};

// Where a decoded listing goes a piece at a time: every line ended by a line
// feed.
using ListingWriter = std::function<void(std::string_view)>;

// The one way into the object decoder besides Decompile: the listing of an
// object file of the given variant, with the warnings and the handlers
// written with explicit jumps. Without Write, the lines and their offsets
// are kept in the result. With Write, they are handed to it a piece at a
// time as the text vo writes, and Lines and Offsets stay empty: the raw
// listing a character at a time (the listing of a file whose handlers
// overlap can be many times its size), the tidied one in batches. Accepts
// any bytes.
ObjectListing DecodeObject(const VOByteArray& Data, Variant Of, DecodeOptions Options = {},
                           const ListingWriter& Write = nullptr);

// A statement line of the raw listing as a record: the character whose
// section lists it, whether it stands under DEFINE HITS, where it begins,
// and the row of StatementPatterns it matches there (NoRow for a byte that no
// row matches, one byte long).
struct RawStatement {
    std::size_t Offset = 0;
    std::uint8_t Character = 0;
    bool Hits = false;
    std::uint8_t Row = 0;
    std::uint8_t Length = 1;
};

// The statements of the raw listing, in its order, with nothing rendered:
// for a reader that needs where each statement stands, not its text. Empty
// where the raw listing is refused (RawRefused).
std::vector<RawStatement> RawStatements(std::span<const std::uint8_t> Data, Variant Of);

// The control flow of an object file's tidied listing: the check of the
// listing the tidy step gives, as it reads, against the raw listing, and the
// handlers written with explicit jumps because their blocks would have
// parted from the code.
struct ObjectFlow {
    tidy::FlowVerdict Verdict;
    std::vector<tidy::FlowParting> Explicit;
};
ObjectFlow CheckObjectFlow(const VOByteArray& Data, Variant Of);

} // namespace vo
