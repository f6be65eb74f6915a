#include "cli/WorkingMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__) && defined(__GLIBC__)
#include <sys/mman.h>
#endif

namespace vo::cli {

void PrepareWorkingMemory(std::size_t Bytes) {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t Page = 4096;
    constexpr std::size_t Most = std::size_t{256} << 20;
    if (Bytes < 16 * Page || Bytes > Most)
        return;
    // The block comes from the heap's top and goes back there when freed, as
    // long as freed memory is kept (see main), so later allocations find
    // their pages present. A system without the request just says no.
    void* Block = std::malloc(Bytes);
    if (Block == nullptr)
        return;
    const auto Start = (reinterpret_cast<std::uintptr_t>(Block) + Page - 1) & ~(Page - 1);
    const auto End = (reinterpret_cast<std::uintptr_t>(Block) + Bytes) & ~(Page - 1);
    if (End > Start)
        madvise(reinterpret_cast<void*>(Start), End - Start, MADV_POPULATE_WRITE);
    std::free(Block);
#else
    (void)Bytes;
#endif
}

std::size_t TidyWorkingMemory(std::size_t FileSize) {
    constexpr std::size_t Most = std::size_t{16} << 20;
    return FileSize > Most / 64 ? Most : FileSize * 64;
}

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
