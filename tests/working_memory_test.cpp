// The heap of a run that builds a large listing grows in large pages.
#include "cli/WorkingMemory.h"

#include "CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vo::cli {
namespace {

// The system gives large pages to memory marked for them.
bool LargePagesOnRequest() {
    std::ifstream Setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string Text;
    std::getline(Setting, Text);
    return Text.find("[always]") != std::string::npos ||
           Text.find("[madvise]") != std::string::npos;
}

// The process's anonymous memory in large pages, in KiB.
long LargePageKiB() {
    std::ifstream Maps("/proc/self/smaps");
    long Total = 0;
    for (std::string Line; std::getline(Maps, Line);) {
        if (Line.starts_with("AnonHugePages:"))
            Total += std::stol(Line.substr(14));
    }
    return Total;
}

// Runs Check in a child process, so that the test's own heap stays as it is,
// and returns its exit status (0 when it holds).
int InChild(int (*Check)()) {
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(Check());
    int Status = 0;
    if (::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return -1;
    return WEXITSTATUS(Status);
}

// Takes Count blocks of Size(i) bytes and writes every byte, as a listing
// does. Kept in volatiles, so that the compiler keeps blocks that nothing
// reads (clang drops them otherwise); the child that takes them exits.
void TakeAndTouch(std::size_t Count, std::size_t (*Size)(std::size_t)) {
    for (std::size_t i = 0; i < Count; ++i) {
        char* volatile const Block = static_cast<char*>(std::malloc(Size(i)));
        std::memset(Block, 1, Size(i));
    }
}

// The minor page faults of this process so far.
long PageFaults() {
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_minflt;
}

// The memory of blocks taken after the call, as a listing takes it, lies in
// large pages, and the heap past it still works.
TEST(WorkingMemory, AListingsMemoryComesInLargePages) {
    if (test::Sanitized || !LargePagesOnRequest())
        GTEST_SKIP() << "no large pages on request here";
    EXPECT_EQ(InChild([] {
                  KeepFreedMemory();
                  GrowHeapInLargePages();
                  GrowHeapInLargePages(); // a second call does nothing
                  const long Before = LargePageKiB();
                  // Many blocks of a listing's sizes.
                  TakeAndTouch(200, [](std::size_t i) { return std::size_t{16} << 10 << (i % 4); });
                  const long After = LargePageKiB();
                  return After - Before >= 8 * 1024 ? 0 : 1;
              }),
              0)
        << "under 8 MiB of the 12 MiB taken in large pages";
}

// The first blocks too: the fresh room left at the heap's old top, below
// the large pages, holds none of them, so a listing's first MiB comes in
// with a few faults, not one for each small page (48 faults here when its
// first blocks took that room).
TEST(WorkingMemory, AListingsFirstBlocksComeInLargePagesToo) {
    if (test::Sanitized || !LargePagesOnRequest())
        GTEST_SKIP() << "no large pages on request here";
    EXPECT_EQ(InChild([] {
                  KeepFreedMemory();
                  // A block larger than all free room grows the heap by 192 KiB
                  // more than it takes: fresh room at the heap's top.
                  ::mallopt(M_TOP_PAD, 192 << 10);
                  [[maybe_unused]] void* volatile Large = std::malloc(mallinfo2().fordblks + 4096);
                  ::mallopt(M_TOP_PAD, 128 << 10);
                  GrowHeapInLargePages();
                  const long Before = PageFaults();
                  TakeAndTouch(64, [](std::size_t) { return std::size_t{16} << 10; });
                  const long Faults = PageFaults() - Before;
                  return Faults < 16 ? 0 : static_cast<int>(std::min(Faults, 255L));
              }),
              0)
        << "the page faults (the exit status) of a MiB of 16 KiB blocks, 256 small pages";
}

} // namespace
} // namespace vo::cli
