#include "tools/DamagedObject.h"

#include "objects/ObjectFile.h"
#include "tools/Dice.h"

namespace vo::tools {

VOByteArray MakeDamagedObject(std::size_t Size, std::uint8_t Variant, std::uint32_t Seed) {
    VOByteArray Data(Size, 0);
    Dice Roll(Seed);
    for (std::size_t k = ObjectHeaderSize; k < Size; ++k)
        Data[k] = static_cast<std::uint8_t>(Roll.Next());
    SetHandlerAddress(Data, HandlerTable::Action, 0, CodeStartAddress(Variant));
    return Data;
}

} // namespace vo::tools
