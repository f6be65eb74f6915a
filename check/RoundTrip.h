// Round-trip checks: does a file come back byte for byte when its listing is
// written back (token files), or when it is converted to the other machine
// variant and back (object files)? If not, which bytes change and why.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vo::check {

enum class Cause : std::uint8_t {
    AuthorFill,           // non-zero fill after the 13 of the author field
    ShortFile,            // the file ends inside the author field (bytes are added)
    IgnoredByte,          // a byte that adds nothing to the listing
    SpaceRunInLine,       // a space-run code after the start of a line
    LeadingBlanks,        // indentation not stored as one leading space-run code
    PlainKeyword,         // a keyword spelt in plain characters
    TextBeforeSectionEnd, // line text that stood before a section end
    UnendedLine,          // text with no line end before reading stopped
    AfterLastSection,     // bytes after the 32nd section end and its trailer
    TrailerAdded,         // fewer than 32 sections: a trailer is appended
    TrailerMissing,       // 32 sections but the trailer is missing or short
    VariantRoundTrip,     // object file: changed by converting there and back
    Other,
};

// One run of bytes of the checked file. For TrailerAdded, TrailerMissing and
// ShortFile, Offset is where bytes are inserted and Length how many.
struct Difference {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    Cause Why = Cause::Other;
};

// A file that changes everywhere would list a run for every few bytes: only
// the first runs of changed bytes are listed, and the others counted.
inline constexpr std::size_t MaxListedRuns = 1000;

struct Verdict {
    bool Survives = true;
    std::size_t RewrittenSize = 0;       // the size of the rewritten file
    std::vector<Difference> Differences; // in order of offset
    std::size_t RunsLeftOut = 0;         // runs of changed bytes after the first MaxListedRuns
};

// Whether Tokenise(Detokenise(Data)) gives Data back, and if not why.
Verdict CheckTokenFile(const VOByteArray& Data);

// Whether converting from Variant to the other variant and back gives Data.
Verdict CheckObjectFile(const VOByteArray& Data, Variant Of);

// The cause in plain words, e.g. "keywords stored as plain characters".
std::string_view Describe(Cause Why);

// True for the causes whose Difference marks inserted bytes.
bool IsInsertion(Cause Why);

} // namespace vo::check
