// Decompiles any bytes as an object file (bit 0 of the first byte picks the
// variant, the rest is the file) and checks that the tidied listing keeps
// the control flow of the raw listing in every handler. Where the passes as
// they first were keep it too, their lines must be the tidied listing.
#include "check/ControlFlow.h"
#include "objects/Decompile.h"
#include "tests/TidyOracle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    const std::uint8_t Variant = Data[0] & 1;
    const vo::VOByteArray File(Data + 1, Data + Size);
    const vo::Listing Raw = vo::Decompile(File, Variant, false);
    const vo::Listing Tidied = vo::Decompile(File, Variant, true);
    if (!vo::check::CheckControlFlow(Raw, Tidied).Kept())
        std::abort();
    if (Raw.size() <= 150) {
        vo::Listing Original = Raw;
        vo::oracle::TidyListing(Original);
        if (vo::check::CheckControlFlow(Raw, Original).Kept() && Original != Tidied)
            std::abort();
    }
    return 0;
}
