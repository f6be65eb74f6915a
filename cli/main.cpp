#include "cli/Interrupt.h"
#include "cli/VoCli.h"

#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A run is short and builds its listings anew pass by pass and line by line:
// keep freed memory for the next pass instead of handing it back to the
// system and taking fresh pages again. Blocks of a megabyte and more (only a
// large file's listing needs them) are mapped apart and handed back when
// freed, so that they do not pile up in the heap.
void KeepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemory();
    vo::cli::RemoveTemporaryFileOnInterrupt();
    std::ios::sync_with_stdio(false);
    std::vector<std::string> Args(argv + 1, argv + argc);
    const int Code = vo::cli::RunVo(Args, std::cin, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? Code : 1;
}
