// Does an object file compile back to its own bytes from its tidied listing?
// If not, the first statements whose bytes the listing does not tell, and
// why.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vo::check {

struct Untold {
    std::size_t Offset = 0; // the first byte that comes back otherwise
    std::string Why;        // one phrase, without a full stop
};

struct CompileBackVerdict {
    bool Same = false;
    bool Tidied = true; // the tidied listing was compiled (else the raw one)
    std::size_t CompiledSize = 0;
    // Why the listing does not compile at all: its first findings, "line N: ...".
    std::vector<std::string> Findings;
    // Where the bytes differ, at most MaxUntold of them.
    std::vector<Untold> Places;
};

inline constexpr std::size_t MaxUntold = 3;

// Whether the file's handlers are laid out as the kit lays them out: every
// handler address at a statement of the listing, and the listed statements
// one after another from offset 240 to the end of the file, in character
// order, with no gap and no byte listed twice. For such a file, and only
// for such, its listing compiled against it gives it back byte for byte.
bool KitLaidOut(const VOByteArray& Data, Variant Of);

// Compiles the listing vo list writes for the file (tidied, or raw when the
// tidy step refuses it) against the file itself, and compares.
CompileBackVerdict CheckCompileBack(const VOByteArray& Data, Variant Of);

} // namespace vo::check
