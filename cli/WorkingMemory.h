// Working memory for one decoding run of the command-line tool.
#pragma once

#include <cstddef>

namespace vo::cli {

// Makes about Bytes of heap present in one step before a run that will use
// them, instead of taking them one page fault at a time. Does nothing where
// the system cannot do that.
void PrepareWorkingMemory(std::size_t Bytes);

// How much working memory tidying an object file of FileSize bytes surely
// takes: some 60 bytes for each of its bytes in a file the kit lays out,
// up to 16 MiB.
std::size_t TidyWorkingMemory(std::size_t FileSize);

// A run is short and builds its listings anew pass by pass and line by line:
// freed memory is kept for the next pass instead of handed back to the
// system and taken again as fresh pages. Blocks of 32 MiB and more (only the
// listing of a file with a million lines needs them) are mapped apart and
// handed back when freed, so that they do not pile up in the heap. For the
// whole process.
void KeepFreedMemory();

} // namespace vo::cli
