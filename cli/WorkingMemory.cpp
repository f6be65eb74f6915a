#include "cli/WorkingMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vo::cli {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
namespace {
// The heap's room below its large pages, taken so that no block is placed
// there (GrowHeapInLargePages). Volatile, so that the compiler keeps the
// block that nothing reads.
void* volatile RoomBelowLargePages = nullptr;
} // namespace
#endif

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

void GrowHeapInLargePages(bool TakeRoomBelow) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    static bool Grown = false;
    if (std::exchange(Grown, true))
        return;
    // A 2 MiB range gets a large page at its first touch only if no byte of
    // it was touched before it was marked, so the C library must write
    // nothing into the ranges before they are marked. The break moves on to
    // one small page short of a boundary: the C library leaves the gap to
    // whatever moved it, and starts the heap's new top there. The gap is
    // never touched, so it takes no memory.
    constexpr std::uintptr_t Large = std::uintptr_t{2} << 20;
    constexpr std::uintptr_t Small = 4096;
    const auto Break = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t From = (Break + Small + Large - 1) & ~(Large - 1);
    if (::sbrk(static_cast<intptr_t>(From - Small - Break)) == reinterpret_cast<void*>(-1))
        return;
    // What is left of the old top, below the gap, would take the listing's
    // first small blocks, with a fault for each of its small pages, while
    // the large page past the gap is cleared all the same. That room (at
    // most the 128 KiB the C library adds each time it grows the heap, and
    // a block's rest; more is room that was used and freed) is taken as one
    // block that is never freed, 64 bytes short of it so that the C library
    // splits it off the top without growing the heap. Only its head is
    // written, in the page that holds the top's head already, so it takes
    // no memory.
    constexpr int DefaultTopPad = 128 << 10;
    const std::size_t Left = mallinfo2().keepcost;
    if (TakeRoomBelow && Left >= 2 * Small && Left <= std::size_t{2} * DefaultTopPad)
        RoomBelowLargePages = std::malloc(Left - 64);
    // A block of 30 MiB (below the 32 MiB that are mapped apart) makes the
    // heap grow by 64 MiB at once; the C library writes only its head, just
    // before the boundary, and the head of the rest, 30 MiB on, whose 2 MiB
    // range keeps small pages. The pages take memory only as they are used.
    constexpr std::size_t Block = std::size_t{30} << 20;
    constexpr int Rest = 34 << 20;
    // Held in a volatile, so that the compiler keeps the block that nothing
    // reads: clang drops a malloc and free of the same block otherwise.
    mallopt(M_TOP_PAD, Rest);
    void* volatile const Taken = std::malloc(Block);
    mallopt(M_TOP_PAD, DefaultTopPad);
    if (!Taken)
        return;
    const auto To = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (To > From)
        ::madvise(reinterpret_cast<void*>(From), To - From, MADV_HUGEPAGE);
    std::free(Taken);
#else
    static_cast<void>(TakeRoomBelow);
#endif
}

} // namespace vo::cli
