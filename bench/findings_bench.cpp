// What the tokenise findings cost on the listings that hurt a word-by-word
// check most: one long line of capitals, and lines of short capital words
// one letter from a keyword. The time grows with the text and no faster:
// run with 1, 4 and 16 MiB and compare.
#include "tokens/TokeniseFindings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Head() {
    return "Author: BENCH\n" + std::string(40, '-') + "\n";
}

void MeasureFindings(benchmark::State& State, const std::string& Text) {
    for (auto _ : State)
        benchmark::DoNotOptimize(vo::FindTokeniseLosses(Text));
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                            static_cast<std::int64_t>(Text.size()));
}

void BM_FindingsLongCapitalLine(benchmark::State& State) {
    const auto Size = static_cast<std::size_t>(State.range(0));
    MeasureFindings(State, Head() + std::string(Size, 'A') + "\n");
}
BENCHMARK(BM_FindingsLongCapitalLine)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond);

void BM_FindingsShortCapitalWords(benchmark::State& State) {
    const auto Size = static_cast<std::size_t>(State.range(0));
    std::string Text = Head();
    const char* const Words[] = {"SCROE", "GOTOO", "IFF", "ABC", "SOUNDX", "XYZW"};
    for (std::size_t i = 0; Text.size() < Size; ++i)
        Text += std::string("  ") + Words[i % 6] + " " + Words[(i + 1) % 6] + "\n";
    MeasureFindings(State, Text);
}
BENCHMARK(BM_FindingsShortCapitalWords)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
