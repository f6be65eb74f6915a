// Decompiling with the tidy step on dense object files, and the tidy step
// alone on their raw listings and on large generated raw listings. The tidy
// step should grow in step with the listing: the 64 KiB runs should take
// about four times as long as the 16 KiB runs.
#include "cli/WorkingMemory.h"
#include "objects/Decompile.h"
#include "objects/TidyListing.h"
#include "tests/RawListingGen.h"
#include "tools/DenseObject.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void DecompileAndTidy(benchmark::State& State) {
    const vo::VOByteArray Data =
        vo::tools::MakeDenseObject(static_cast<std::size_t>(State.range(0)), vo::BaseVariant);
    std::size_t Lines = 0;
    for (auto _ : State) {
        vo::Listing Listing = vo::Decompile(Data, vo::BaseVariant, true);
        Lines = Listing.size();
        benchmark::DoNotOptimize(Listing);
    }
    State.counters["lines"] = static_cast<double>(Lines);
}
BENCHMARK(DecompileAndTidy)->Arg(16 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

// The same listing as one text, as vo writes it.
void DecompileAndTidyToText(benchmark::State& State) {
    const vo::VOByteArray Data =
        vo::tools::MakeDenseObject(static_cast<std::size_t>(State.range(0)), vo::BaseVariant);
    for (auto _ : State) {
        std::string Text = vo::DecompileText(Data, vo::BaseVariant, true);
        benchmark::DoNotOptimize(Text);
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * State.range(0));
}
BENCHMARK(DecompileAndTidyToText)->Arg(16 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

// The tidy step alone; each run gets a fresh copy of the raw listing, made
// outside the timing.
void TidyCopies(benchmark::State& State, const vo::Listing& Raw) {
    for (auto _ : State) {
        State.PauseTiming();
        vo::Listing Lines = Raw;
        State.ResumeTiming();
        vo::TidyListing(Lines);
        benchmark::DoNotOptimize(Lines);
    }
    State.counters["lines"] = static_cast<double>(Raw.size());
}

void TidyDecompiledListing(benchmark::State& State) {
    const vo::VOByteArray Data =
        vo::tools::MakeDenseObject(static_cast<std::size_t>(State.range(0)), vo::BaseVariant);
    TidyCopies(State, vo::Decompile(Data, vo::BaseVariant, false));
}
BENCHMARK(TidyDecompiledListing)->Arg(16 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

// Generated raw listings of about the given number of statement lines, laid
// out as 32 characters' handlers, with offsets of four digits as in a file
// of up to 64 KiB.
void TidyGeneratedListing(benchmark::State& State) {
    vo::gen::Dice Roll(7);
    vo::gen::ListingShape Shape;
    Shape.Statements = static_cast<std::size_t>(State.range(0));
    Shape.Characters = 32;
    Shape.Odd = false;
    Shape.LongestStatement = 1; // offsets stay below 0x10000
    TidyCopies(State, vo::gen::MakeRawListing(Roll, Shape));
}
BENCHMARK(TidyGeneratedListing)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

// The heap works as it does in vo, which keeps freed memory from pass to
// pass; with the C library's defaults, the larger listings' blocks would be
// handed back and faulted in again on every run.
int main(int argc, char** argv) {
    vo::cli::KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
