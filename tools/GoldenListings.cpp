/*
 * Lists the generator settings behind each golden listing and turns one entry into object file
 * bytes by calling the generator it names.
 */
#include "tools/GoldenListings.h"

#include "tools/CompiledGame.h"
#include "tools/DenseObject.h"

namespace vo::tools {

VOByteArray GoldenInput::Bytes() const {
    if (Made == Maker::DenseObject)
        return MakeDenseObject(Size, Variant, Seed);
    return MakeCompiledGame(Variant, Seed, Loops, Length);
}

std::vector<GoldenInput> GoldenInputs() {
    using M = GoldenInput::Maker;
    // Values follow the field order of GoldenInput. A raw entry repeats its neighbour's generator
    // arguments and differs in Tidy, so both listings show the same input.
    return {
        {"CompiledGame3.txt", BaseVariant, true, M::CompiledGame, 3, true, 0, 0},
        {"CompiledGame3.raw.txt", BaseVariant, false, M::CompiledGame, 3, true, 0, 0},
        {"CompiledGame8e.txt", EVariant, true, M::CompiledGame, 8, false, 0, 0},
        {"CompiledGame11.txt", BaseVariant, true, M::CompiledGame, 11, true, 0, 0},
        {"CompiledGame4Long.txt", BaseVariant, true, M::CompiledGame, 4, true, 12, 0},
        {"Dense4K.txt", BaseVariant, true, M::DenseObject, 2, true, 0, 4096},
        {"Dense4K.raw.txt", BaseVariant, false, M::DenseObject, 2, true, 0, 4096},
    };
}

} // namespace vo::tools
