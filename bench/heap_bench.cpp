// vo's heap setting against the C library's defaults, in one run: freed
// memory kept for the next pass and file (vo's, KeepFreedMemory), or freed
// memory handed back and faulted in again page by page (the defaults). Each
// run is a vo command in a fresh process of its own, as from the shell, so
// that neither setting inherits the other's heap: a batch of 1,000 files of
// 4 KiB into a folder, one file at a time and on every core, and single
// files. vo keeps its setting while it pays.
#include "ScratchFolder.h"
#include "cli/VoCli.h"
#include "cli/WorkingMemory.h"
#include "tools/DenseObject.h"
#include "tools/OverlappingObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The inputs, written once into a scratch folder.
struct Inputs {
    vo::bench::ScratchFolder Folder{"vo_heap_bench_"};
    std::vector<std::string> Batch;
    std::string Dense;
    std::string Shared;

    Inputs() {
        fs::create_directories(Folder.Path() / "batch");
        for (int i = 0; i < 1000; ++i) {
            const std::uint8_t Variant = i % 2 == 0 ? vo::BaseVariant : vo::EVariant;
            char Name[32];
            std::snprintf(Name, sizeof Name, "%s.B%04d", i % 2 == 0 ? "O" : "eO", i);
            Batch.push_back(Folder.Write(
                fs::path("batch") / Name,
                vo::tools::MakeDenseObject(4096, Variant, static_cast<std::uint32_t>(i + 1))));
        }
        Dense =
            Folder.Write("O.DENSE40", vo::tools::MakeDenseObject(40 * 1024, vo::BaseVariant, 40));
        Shared = Folder.Write("O.SHARED16",
                              vo::tools::MakeSharedHitsObject(16 * 1024 - 240, vo::BaseVariant));
    }
};

const Inputs& TheInputs() {
    static const Inputs Made;
    return Made;
}

// Runs vo with Args in a child process, with vo's heap setting or the
// defaults; the wall time from its start to its end, in seconds.
double TimeVo(const std::vector<std::string>& Args, bool VoHeap) {
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (VoHeap)
            vo::cli::KeepFreedMemory();
        std::istringstream In;
        std::ostringstream Out, Err;
        ::_exit(vo::cli::RunVo(Args, In, Out, Err) == 0 ? 0 : 1);
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void Run(benchmark::State& State, const std::vector<std::string>& Args) {
    for (auto _ : State)
        State.SetIterationTime(TimeVo(Args, State.range(0) != 0));
}

void Batch(benchmark::State& State) {
    const Inputs& In = TheInputs();
    const std::string Out = (In.Folder.Path() / "out").string();
    std::vector<std::string> Args{"list", "--out-dir", Out, "-j", std::to_string(State.range(1))};
    Args.insert(Args.end(), In.Batch.begin(), In.Batch.end());
    Run(State, Args);
}
BENCHMARK(Batch)
    ->ArgNames({"vo_heap", "jobs"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, static_cast<long>(std::max(1u, std::thread::hardware_concurrency()))})
    ->Args({0, static_cast<long>(std::max(1u, std::thread::hardware_concurrency()))})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void Dense(benchmark::State& State) {
    Run(State, {"list", TheInputs().Dense, "-o", "/dev/null"});
}
BENCHMARK(Dense)->ArgName("vo_heap")->Arg(1)->Arg(0)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// Handlers that all list the same 16 KiB of code: half a million lines.
void Shared(benchmark::State& State) {
    Run(State, {"list", TheInputs().Shared, "-o", "/dev/null"});
}
BENCHMARK(Shared)->ArgName("vo_heap")->Arg(1)->Arg(0)->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
