// The runs that bench/startup_bench times, each in a process of its own:
// startup_child WAY FILE, WAY one of
//   interrupts-at-start, interrupts-at-first-file: vo list FILE -o /dev/null,
//     the thread that acts on interrupts started at the start of the run or
//     by the first file written (vo's way);
//   large-pages, large-pages-room-below, small-pages: the tidied listing of
//     FILE, an object file of the base variant, with the heap growing in
//     pages of 2 MiB (vo's way), in pages of 2 MiB with the free room of the
//     heap's top below them left for the first small blocks, or in pages of
//     4 KiB.
// Linked as vo is, static and position-independent, so that it starts as vo
// does.
#include "cli/VoCli.h"
#include "cli/WorkingMemory.h"
#include "fileio/Interrupt.h"
#include "objects/Decompile.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string Way = argv[1];
    const std::string File = argv[2];
    vo::cli::KeepFreedMemory();
    if (Way.starts_with("interrupts")) {
        vo::RemoveTemporaryFileOnInterrupt("vo");
        if (Way == "interrupts-at-start") {
            // The first scope that holds interrupts back starts the thread.
            const vo::InterruptsHeld Held;
        }
        std::istringstream In;
        std::ostringstream Out, Err;
        return vo::cli::RunVo({"list", File, "-o", "/dev/null"}, In, Out, Err);
    }
    std::ifstream Stream(File, std::ios::binary);
    const vo::VOByteArray Data{std::istreambuf_iterator<char>(Stream),
                               std::istreambuf_iterator<char>()};
    if (Way == "large-pages")
        vo::cli::GrowHeapInLargePages();
    else if (Way == "large-pages-room-below")
        vo::cli::GrowHeapInLargePages(false);
    std::string Listing;
    vo::DecodeObject(Data, vo::Variant::Base, {.Tidy = true},
                     [&](std::string_view Text) { Listing += Text; });
    return Listing.empty() ? 1 : 0;
}
