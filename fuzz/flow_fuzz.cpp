// Decompiles any bytes as an object file (bit 0 of the first byte picks the
// variant, the rest is the file) and checks that the tidied listing keeps
// the control flow of the raw listing in every handler, read back from its
// text as from the tidy step's own lines; and that the listing the decoder
// tidies a handler at a time is the one the raw listing's text gives when
// tidied whole.
#include "objects/Decompile.h"
#include "tidy/ControlFlow.h"
#include "tidy/Tidy.h"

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
    if (!vo::tidy::CheckControlFlow(Raw, Tidied).Kept())
        std::abort();
    if (!vo::CheckObjectFlow(File, vo::VariantOfNumber(Variant)).Verdict.Kept())
        std::abort();
    vo::Listing Whole = Raw;
    vo::tidy::TidyListing(Whole);
    if (Whole != Tidied)
        std::abort();
    return 0;
}
