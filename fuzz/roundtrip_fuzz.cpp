// Any bytes as a token file and as an object file of either variant: the
// round-trip verdict agrees with a plain comparison, and every difference it
// names lies inside the file (or, for added bytes, at most at its end).
#include "check/RoundTrip.h"

#include <cstddef>
#include <cstdint>

namespace {

void CheckVerdict(const vo::check::Verdict& V, std::size_t Size) {
    if (V.Survives != V.Differences.empty())
        __builtin_trap();
    std::size_t Before = 0;
    for (const vo::check::Difference& D : V.Differences) {
        if (D.Offset < Before || D.Offset > Size)
            __builtin_trap();
        if (!vo::check::IsInsertion(D.Why) && (D.Length == 0 || D.Offset + D.Length > Size))
            __builtin_trap();
        Before = D.Offset;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const vo::VOByteArray Bytes(Data, Data + Size);
    CheckVerdict(vo::check::CheckTokenFile(Bytes), Size);
    CheckVerdict(vo::check::CheckObjectFile(Bytes, vo::Variant::Base), Size);
    CheckVerdict(vo::check::CheckObjectFile(Bytes, vo::Variant::E), Size);
    return 0;
}
