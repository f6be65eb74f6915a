/*
 * Builds a name from the field, skipping unprintable bytes but ending at a carriage return: 65, 0,
 * 66, 13, 67 gives "AB".
 */
#include "common/AuthorField.h"

#include "common/VOTypes.h"

namespace vo {

std::string AuthorName(std::span<const std::uint8_t> Data) {
    constexpr std::uint8_t CarriageReturn = 13;
    std::string Name;
    for (std::size_t i = 0; i < AuthorFieldSize && i < Data.size(); ++i) {
        const std::uint8_t Byte = Data[i];
        if (Byte == CarriageReturn)
            break;
        if (Byte >= 32 && Byte <= 126)
            Name += static_cast<char>(Byte);
    }
    return Name;
}

} // namespace vo
