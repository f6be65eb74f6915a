/*
 * Fills everything behind a zeroed header with seeded random bytes, then sets ACTION handler
 * addresses at even steps through them.
 */
#include "tools/DamagedObject.h"

#include "objects/ObjectFile.h"
#include "tools/Dice.h"

namespace vo::tools {

VOByteArray MakeDamagedObject(std::size_t Size, std::uint8_t Variant, std::uint32_t Seed,
                              int Handlers) {
    VOByteArray Data(Size, 0);
    Dice Roll(Seed);
    for (std::size_t k = ObjectHeaderSize; k < Size; ++k)
        Data[k] = static_cast<std::uint8_t>(Roll.Next());
    const std::size_t Code = Size - ObjectHeaderSize;
    for (int c = 0; c < Handlers; ++c) {
        // Multiplying before dividing keeps c / Handlers from truncating to 0: 1000 code bytes and
        // 4 handlers give offsets 0, 250, 500 and 750.
        const std::size_t At =
            Code * static_cast<std::size_t>(c) / static_cast<std::size_t>(Handlers);
        SetHandlerAddress(
            Data, HandlerTable::Action, c,
            static_cast<std::uint16_t>(CodeStartAddress(VariantOfNumber(Variant)) + At));
    }
    return Data;
}

} // namespace vo::tools
