// Placeholder until the generator lands: a header and END statements only.
#include "tools/DenseObject.h"

namespace vo::tools {

VOByteArray MakeDenseObject(std::size_t Size, std::uint8_t, std::uint32_t) {
    VOByteArray Data(Size < 240 ? 240 : Size, 0x60);
    for (std::size_t i = 0; i < 240; ++i)
        Data[i] = 0;
    return Data;
}

} // namespace vo::tools
