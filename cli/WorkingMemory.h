// Working memory for one decoding run of the command-line tool.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vo::cli {

// What decoding a file of FileSize bytes may take at most beside the file's
// own bytes: a few megabytes, and for a listing that is tidied some 256
// bytes for each byte of code its handlers walk (CodeWalked; 200 to 230
// measured), up to the 1 GiB that any one file takes at most.
std::size_t WorkingMemoryOf(std::size_t FileSize, std::uint64_t CodeWalked);

// A run is short and builds its listings anew pass by pass and line by line:
// freed memory is kept for the next pass instead of handed back to the
// system and taken again as fresh pages. Blocks of 32 MiB and more (only the
// listing of a file with a million lines needs them) are mapped apart and
// handed back when freed, so that they do not pile up in the heap. For the
// whole process.
void KeepFreedMemory();

// For a run about to build one large listing: the heap goes on from the
// next 2 MiB boundary, in pages of 2 MiB where the system gives them, for
// its next 64 MiB, so that the listing's memory comes in with one page fault
// for each 2 MiB instead of one for each 4 KiB. Worth it only for a listing
// that takes a megabyte or more, the tidied listing of an object file of
// LargeListingFileSize bytes or more: the first large page costs a fault
// that clears 2 MiB. The free room at the heap's top below the boundary is
// taken and never used, so that the listing's first small blocks come in
// the large pages too (unless TakeRoomBelow is false: the other side of the
// pair in bench/startup_bench). Nothing is done where the C library or the
// system has no such pages. Called from the main thread with no other
// thread running; calls after the first do nothing.
constexpr std::size_t LargeListingFileSize = 8 << 10;
void GrowHeapInLargePages(bool TakeRoomBelow = true);

} // namespace vo::cli
