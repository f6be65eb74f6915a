// vo's start-up and heap settings, each against the same run without it, in
// one run. Each run is a fresh process of startup_child, a static program
// as vo is, started as vo is from the shell, so that neither side inherits
// the other's heap or threads:
//   Interrupts: `vo list` of a dense 10 KiB file to /dev/null, with the
//     thread that acts on interrupts started at the start of the run, or by
//     the first file written (vo's way: this run writes none, and starts no
//     thread).
//   LargePages: the tidied listing of dense code of 10, 16 and 40 KiB, a
//     compiled game of 14 KB and damaged code of 10 and 40 KiB, with the
//     heap growing in pages of 2 MiB (vo's way for a listing of
//     LargeListingFileSize bytes or more), in pages of 2 MiB with
//     the room left at the heap's old top below them taking the first small
//     blocks, or in pages of 4 KiB, the three in turn: the pair that sets
//     LargeListingFileSize.
// vo keeps each while it pays. Run with --benchmark_repetitions=8
// --benchmark_enable_random_interleaving=true for medians of runs that
// alternate between the sides (LargePages takes its ways in turn itself; its
// counters are the medians to read).
#include "ScratchFolder.h"
#include "tools/CompiledGame.h"
#include "tools/DamagedObject.h"
#include "tools/DenseObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The inputs, written once into a scratch folder.
struct Inputs {
    vo::bench::ScratchFolder Folder{"vo_startup_bench_"};
    std::string Dense10 =
        Folder.Write("O.DENSE10", vo::tools::MakeDenseObject(10 * 1024, vo::BaseVariant, 10));
    std::string Dense16 =
        Folder.Write("O.DENSE16", vo::tools::MakeDenseObject(16 * 1024, vo::BaseVariant, 16));
    std::string Dense40 =
        Folder.Write("O.DENSE40", vo::tools::MakeDenseObject(40 * 1024, vo::BaseVariant, 40));
    std::string Game14 =
        Folder.Write("O.GAME14", vo::tools::MakeCompiledGame(vo::BaseVariant, 4, true, 80));
    std::string Damaged10 =
        Folder.Write("O.DAMAGED10", vo::tools::MakeDamagedObject(10 * 1024, vo::BaseVariant));
    std::string Damaged40 =
        Folder.Write("O.DAMAGED40", vo::tools::MakeDamagedObject(40 * 1024, vo::BaseVariant));
};

const Inputs& TheInputs() {
    static const Inputs Made;
    return Made;
}

// Runs startup_child Way File; the wall time from its start to its end, in
// seconds.
double TimeChild(const char* Way, const std::string& File) {
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Child = ::fork();
    if (Child == 0) {
        const char* Args[] = {VO_STARTUP_CHILD, Way, File.c_str(), nullptr};
        ::execv(VO_STARTUP_CHILD, const_cast<char* const*>(Args));
        ::_exit(127);
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? Seconds : -1;
}

void Run(benchmark::State& State, const char* Way, const std::string& File) {
    for (auto _ : State) {
        const double Seconds = TimeChild(Way, File);
        if (Seconds < 0) {
            State.SkipWithError("the run failed");
            break;
        }
        State.SetIterationTime(Seconds);
    }
}

void Interrupts(benchmark::State& State) {
    Run(State, State.range(0) != 0 ? "interrupts-at-first-file" : "interrupts-at-start",
        TheInputs().Dense10);
}
BENCHMARK(Interrupts)
    ->ArgName("at_first_file")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The three ways of growing the heap in turn, each iteration in the order
// opposite to the one before, so that each way meets the machine as busy as
// the others; the counters are each way's mean time of a run, in ms. file: 0
// to 5 for the dense 10, 16 and 40 KiB files, the game and damaged code of 10
// and 40 KiB.
void LargePages(benchmark::State& State) {
    const Inputs& In = TheInputs();
    const std::string* const Files[] = {&In.Dense10, &In.Dense16,   &In.Dense40,
                                        &In.Game14,  &In.Damaged10, &In.Damaged40};
    const std::string& File = *Files[State.range(0)];
    constexpr int Ways = 3;
    const char* const Way[Ways] = {"small-pages", "large-pages-room-below", "large-pages"};
    double Sum[Ways] = {};
    bool Backwards = false;
    for (auto _ : State) {
        double Iteration = 0;
        for (int k = 0; k < Ways; ++k) {
            const int w = Backwards ? Ways - 1 - k : k;
            const double Seconds = TimeChild(Way[w], File);
            if (Seconds < 0) {
                State.SkipWithError("the run failed");
                return;
            }
            Sum[w] += Seconds;
            Iteration += Seconds;
        }
        Backwards = !Backwards;
        State.SetIterationTime(Iteration);
    }
    const char* const Name[Ways] = {"small_ms", "room_below_ms", "large_ms"};
    for (int w = 0; w < Ways; ++w)
        State.counters[Name[w]] =
            benchmark::Counter(Sum[w] * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(LargePages)
    ->ArgName("file")
    ->DenseRange(0, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
