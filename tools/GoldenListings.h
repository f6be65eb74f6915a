// The generated object files whose listings are kept as golden listings in
// tests/golden: compiled games of both variants, with and without loops, a
// long one, and a dense file whose handlers are written with explicit jumps.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vo::tools {

struct GoldenInput {
    std::string FileName; // in tests/golden
    std::uint8_t Variant = BaseVariant;
    bool Tidy = true;
    // The generator's arguments.
    enum class Maker : std::uint8_t { CompiledGame, DenseObject } Made = Maker::CompiledGame;
    std::uint32_t Seed = 1;
    bool Loops = true;
    int Length = 0;       // of a compiled game's handlers
    std::size_t Size = 0; // of a dense file

    VOByteArray Bytes() const;
};

std::vector<GoldenInput> GoldenInputs();

} // namespace vo::tools
