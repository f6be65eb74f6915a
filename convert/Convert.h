// Rewrites an object file for the other machine variant.
#pragma once

#include "common/VOTypes.h"

namespace vo {

// Direction 0: base variant to e variant; any other value: e to base.
// Output always gets the length of Data; whatever it held is discarded.
void Convert(VOByteArray& Output, const VOByteArray& Data, std::uint8_t Direction);

} // namespace vo
