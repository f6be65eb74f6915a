// Raw decompile of a dense 64 KiB object file, in bytes per second.
#include "objects/Decompile.h"
#include "tools/DenseObject.h"

#include <benchmark/benchmark.h>

namespace {

void DecompileDense(benchmark::State& State) {
    const auto Variant = static_cast<std::uint8_t>(State.range(0));
    const vo::VOByteArray Data = vo::tools::MakeDenseObject(64 * 1024, Variant);
    for (auto _ : State) {
        // False asks for the raw listing, without the tidy step. Lines is built and destroyed
        // inside the loop, so freeing the listing counts in the time as well.
        vo::Listing Lines = vo::Decompile(Data, Variant, false);
        benchmark::DoNotOptimize(Lines.data());
    }
    // The rate is in object bytes, not listing text.
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                            static_cast<std::int64_t>(Data.size()));
}
BENCHMARK(DecompileDense)->Arg(vo::BaseVariant)->Arg(vo::EVariant);

} // namespace

BENCHMARK_MAIN();
