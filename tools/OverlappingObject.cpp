/*
 * Builds an object file in which the Hits handlers of all characters start at the same first code
 * byte.
 */
#include "tools/OverlappingObject.h"

#include "objects/ObjectFile.h"

#include <algorithm>

namespace vo::tools {

VOByteArray MakeSharedHitsObject(std::size_t CodeSize, std::uint8_t Variant) {
    constexpr std::uint8_t EndByte = 0x60;
    VOByteArray Data(ObjectHeaderSize + CodeSize, EndByte);
    // The fill covered the header too; clearing it leaves the other tables zero.
    std::fill(Data.begin(), Data.begin() + ObjectHeaderSize, 0);
    const auto Code =
        static_cast<std::uint16_t>(LoadBase(VariantOfNumber(Variant)) + ObjectHeaderSize);
    for (int c = 0; c < CharacterCount; ++c)
        SetHandlerAddress(Data, HandlerTable::Hits, c, Code);
    return Data;
}

} // namespace vo::tools
