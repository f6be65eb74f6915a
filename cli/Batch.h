// Running the files of a command over a collection on several threads at
// once, with what each file's work says reaching standard output and
// standard error in the order of the files, as one thread would have said
// it.
#pragma once

#include "cli/CommandLine.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vo::cli {

// The files worked on at once: -j N, or as many as the CPUs this process
// may run on. Throws UsageError for an N that is no number from 1 to 1024.
unsigned JobsOption(const ParsedArgs& Args);

class BatchMemory;

// The work on one file of a batch: where it writes its messages, and the
// memory it takes.
class BatchFile {
  public:
    BatchFile(std::ostream& MessagesOut, std::ostream& MessagesErr, unsigned Thread,
              BatchMemory* Budget)
        : Out(MessagesOut), Err(MessagesErr), Worker(Thread), Memory(Budget) {}
    ~BatchFile();
    BatchFile(const BatchFile&) = delete;
    BatchFile& operator=(const BatchFile&) = delete;

    std::ostream& Out;
    std::ostream& Err;
    // Which of the batch's threads works on the file, from 0: an index into
    // what each thread keeps for itself.
    const unsigned Worker;

    // Waits until Bytes more working memory fit in the batch's budget beside
    // the files in work at the same time, and holds them until the file's
    // work ends. A file alone always goes on, whatever it takes.
    void Reserve(std::size_t Bytes);

  private:
    BatchMemory* Memory;
    std::size_t Held = 0;
};

struct BatchPlan {
    std::size_t Files = 0;
    unsigned Jobs = 1;
    // For each file, the output file it writes, or empty: files that write
    // the same output file are worked on one after the other, in order, so
    // that the first one written keeps it as it would on one thread.
    std::vector<std::string> Outputs;
};

// Runs Work for each file 0 .. Plan.Files - 1, Plan.Jobs at a time; Work
// returns whether the file went well. What a file's work writes to its Out
// and Err reaches Out and Err after all that the files before it wrote, as
// soon as they are done. Returns how many files did not go well. An
// exception thrown by Work ends the batch, after the messages of the files
// before it and its own, and is thrown again.
int RunBatch(const BatchPlan& Plan, const std::function<bool(std::size_t, BatchFile&)>& Work,
             std::ostream& Out, std::ostream& Err);

} // namespace vo::cli
