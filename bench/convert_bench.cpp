// Converting a dense 64 KiB object file, both ways.
#include "convert/Convert.h"
#include "tools/DenseObject.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_Convert(benchmark::State& State) {
    // The one argument picks both the kind of object built and the way it is converted, so the
    // input goes with the direction.
    const auto Direction = static_cast<std::uint8_t>(State.range(0));
    const vo::VOByteArray Data = vo::tools::MakeDenseObject(64 * 1024, Direction);
    vo::VOByteArray Output;
    for (auto _ : State) {
        vo::Convert(Output, Data, Direction);
        benchmark::DoNotOptimize(Output.data());
    }
    // The rate counts input bytes, whatever size Output comes to.
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Data.size()));
}
BENCHMARK(BM_Convert)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
