// Working memory for one decoding run of the command-line tool.
#pragma once

#include <cstddef>

namespace vo::cli {

// Makes about Bytes of heap present in one step before a run that will use
// them, instead of taking them one page fault at a time. Does nothing where
// the system cannot do that.
void PrepareWorkingMemory(std::size_t Bytes);

} // namespace vo::cli
