#include "cli/WorkingMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vo::cli {

std::size_t WorkingMemoryOf(std::size_t FileSize, std::uint64_t CodeWalked) {
    constexpr std::uint64_t Most = std::uint64_t{1} << 30;
    const std::uint64_t Bytes =
        (std::uint64_t{8} << 20) + 16 * std::uint64_t{FileSize} + 256 * std::min(CodeWalked, Most);
    return static_cast<std::size_t>(std::min(Bytes, Most));
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace vo::cli
