// The heap of a run that builds a large listing grows in large pages.
#include "cli/WorkingMemory.h"

#include "CliRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

// In a child process, so that the test's own heap stays as it is: the
// memory of blocks taken after the call, as a listing takes it, lies in
// large pages, and the heap past it still works.
TEST(WorkingMemory, AListingsMemoryComesInLargePages) {
    if (test::Sanitized || !LargePagesOnRequest())
        GTEST_SKIP() << "no large pages on request here";
    const pid_t Child = ::fork();
    if (Child == 0) {
        KeepFreedMemory();
        GrowHeapInLargePages();
        GrowHeapInLargePages(); // a second call does nothing
        const long Before = LargePageKiB();
        // Many blocks of a listing's sizes, each touched.
        constexpr std::size_t Blocks = 200;
        auto Taken = std::make_unique<std::unique_ptr<char[]>[]>(Blocks);
        for (std::size_t i = 0; i < Blocks; ++i) {
            const std::size_t Size = std::size_t{16} << 10 << (i % 4);
            Taken[i] = std::make_unique<char[]>(Size);
            std::memset(Taken[i].get(), 1, Size);
        }
        const long After = LargePageKiB();
        ::_exit(After - Before >= 8 * 1024 ? 0 : 1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "under 8 MiB of the 12 MiB taken in large pages";
}

} // namespace
} // namespace vo::cli
