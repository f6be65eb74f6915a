// Decompiles any bytes as an object file. The first byte picks the variant
// (bit 0) and whether the listing is tidied (bit 1); the whole input is the
// file.
#include "objects/Decompile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const vo::VOByteArray File = Size == 0 ? vo::VOByteArray() : vo::VOByteArray(Data, Data + Size);
    const std::uint8_t Options = Size == 0 ? 0 : Data[0];
    const vo::Listing Lines = vo::Decompile(File, Options & 1, (Options & 2) != 0);
    return Lines.empty() ? 1 : 0;
}
