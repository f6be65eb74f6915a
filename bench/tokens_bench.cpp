// Both token directions on about 1 MiB of game source.
#include "tokens/TokenFile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A listing of 32 sections of typical handler code, about Size bytes of text.
vo::Listing MakeListing(std::size_t Size) {
    const std::string Sep(40, '-');
    vo::Listing Lines{"Author: BENCH", Sep};
    const std::size_t PerSection = Size / 32;
    for (int c = 0; c < 32; ++c) {
        const std::string N = std::to_string(c);
        Lines.push_back("NAME Character" + N);
        Lines.push_back("DEFINE TYPE");
        Lines.push_back("  Animate");
        Lines.push_back("DEFINE ACTION");
        std::size_t Written = 0;
        for (int i = 0; Written < PerSection; ++i) {
            const std::string I = std::to_string(i);
            for (const std::string& Line : vo::Listing{
                     "  IF NOT CHANCE(12.5%)", "    MOVE(N)", "    FLASH(YELLOW)", "  ELSE",
                     "    CREATE(Character" + N + ",NE)", "  ENDIF", "  IF CONTENTS Character" + N,
                     "    GOTO Label" + I, "  ENDIF", "", "LABEL Label" + I, "  SCORE(10)"}) {
                Lines.push_back(Line);
                Written += Line.size() + 1;
            }
        }
        Lines.push_back("  END");
        Lines.push_back(Sep);
    }
    return Lines;
}

std::size_t TextSize(const vo::Listing& Lines) {
    std::size_t Size = 0;
    for (const std::string& Line : Lines)
        Size += Line.size() + 1;
    return Size;
}

void BM_Tokenise(benchmark::State& State) {
    const vo::Listing Lines = MakeListing(static_cast<std::size_t>(State.range(0)));
    vo::VOByteArray Output;
    for (auto _ : State) {
        vo::Tokenise(Output, Lines);
        benchmark::DoNotOptimize(Output.data());
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * TextSize(Lines)));
}
// About 1 MiB, and four times that to show the time grows linearly.
BENCHMARK(BM_Tokenise)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_Detokenise(benchmark::State& State) {
    // Keywords pack into one byte, so the listing is scaled up until its
    // token file is about 1 MiB.
    const auto Target = static_cast<std::size_t>(State.range(0));
    vo::VOByteArray File;
    vo::Tokenise(File, MakeListing(Target));
    vo::Tokenise(File, MakeListing(Target * Target / File.size()));
    for (auto _ : State) {
        vo::Listing Result = vo::Detokenise(File);
        benchmark::DoNotOptimize(Result.data());
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * File.size()));
}
BENCHMARK(BM_Detokenise)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
