// Decompiling with the tidy step: dense object files, whose handlers the
// blocks would cross, a compiled game, whose handlers keep their blocks, and
// damaged code, a line for nearly every byte. The tidy step should grow in
// step with the listing: the 40 KiB runs should take about four times as
// long as the 10 KiB runs.
#include "cli/WorkingMemory.h"
#include "objects/Decompile.h"
#include "tests/RawListingGen.h"
#include "tidy/Tidy.h"
#include "tools/CompiledGame.h"
#include "tools/DamagedObject.h"
#include "tools/DenseObject.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The listing as vo writes it: handed on a piece at a time.
void Write(benchmark::State& State, const vo::VOByteArray& Data) {
    std::size_t Written = 0;
    for (auto _ : State) {
        Written = 0;
        vo::DecodeObject(Data, vo::Variant::Base, {},
                         [&Written](std::string_view Piece) { Written += Piece.size(); });
        benchmark::DoNotOptimize(Written);
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                            static_cast<std::int64_t>(Data.size()));
    State.counters["written"] = static_cast<double>(Written);
}

void Dense(benchmark::State& State) {
    Write(State,
          vo::tools::MakeDenseObject(static_cast<std::size_t>(State.range(0)), vo::BaseVariant));
}
BENCHMARK(Dense)->Arg(10 * 1024)->Arg(40 * 1024)->Unit(benchmark::kMillisecond);

void Damaged(benchmark::State& State) {
    Write(State,
          vo::tools::MakeDamagedObject(static_cast<std::size_t>(State.range(0)), vo::BaseVariant));
}
BENCHMARK(Damaged)->Arg(10 * 1024)->Arg(40 * 1024)->Unit(benchmark::kMillisecond);

void CompiledGame(benchmark::State& State) {
    Write(State,
          vo::tools::MakeCompiledGame(vo::BaseVariant, 4, true, static_cast<int>(State.range(0))));
}
BENCHMARK(CompiledGame)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

// The tidy step alone on generated raw listings of about the given number
// of statement lines, laid out as 32 characters' handlers.
void TidyGeneratedListing(benchmark::State& State) {
    vo::gen::Dice Roll(7);
    vo::gen::ListingShape Shape;
    Shape.Statements = static_cast<std::size_t>(State.range(0));
    Shape.Characters = 32;
    Shape.Odd = false;
    Shape.LongestStatement = 1; // offsets stay below 0x10000
    const vo::Listing Raw = vo::gen::MakeRawListing(Roll, Shape);
    for (auto _ : State) {
        State.PauseTiming();
        vo::Listing Lines = Raw;
        State.ResumeTiming();
        vo::tidy::TidyListing(Lines);
        benchmark::DoNotOptimize(Lines);
    }
    State.counters["lines"] = static_cast<double>(Raw.size());
}
BENCHMARK(TidyGeneratedListing)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

// The heap works as it does in vo, which keeps freed memory from pass to
// pass.
int main(int argc, char** argv) {
    vo::cli::KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
