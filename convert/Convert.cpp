// Placeholder until the variant converter lands: a plain copy.
#include "convert/Convert.h"

namespace vo {

void Convert(VOByteArray& Output, const VOByteArray& Data, std::uint8_t) { Output = Data; }

} // namespace vo
