// The compile step: a listing of an object file (as `vo list` writes it,
// tidied or raw, with or without the offset column, and the same edited by
// hand) back into an object file of either variant.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo {

// Something in the listing that stops it from being compiled: its line
// (counted from 1; 0 for the listing as a whole) and why.
struct CompileFinding {
    std::size_t Line = 0;
    std::string Text;
};

// The object file a listing came from. Every statement that reads as its
// statement there takes its bytes from it, and the header bytes that no line
// shows (what follows the author's name, a handler address below the code)
// come from it too.
struct CompileBase {
    std::span<const std::uint8_t> Data;
    Variant Of = Variant::Base;
};

struct CompileResult {
    VOByteArray Bytes;                    // empty when there are findings
    std::vector<CompileFinding> Findings; // in line order
    bool Ok() const { return Findings.empty(); }
};

// Compiles the lines for Target, against Base when given. The handlers are
// laid out in character order from offset 240.
CompileResult CompileListing(const Listing& Lines, Variant Target,
                             std::optional<CompileBase> Base = std::nullopt);

// The same for a listing's text, its lines split as ReadListingText splits
// them.
CompileResult CompileListingText(std::string_view Text, Variant Target,
                                 std::optional<CompileBase> Base = std::nullopt);

} // namespace vo
