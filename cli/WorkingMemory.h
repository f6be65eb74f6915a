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

} // namespace vo::cli
