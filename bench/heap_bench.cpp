// vo's heap settings against the C library's defaults, in one run: freed
// memory kept for the next pass and part of the working memory made present
// at once (vo's), or freed memory handed back and faulted in again page by
// page (the defaults). vo keeps its settings while they pay.
#include "cli/WorkingMemory.h"
#include "objects/Decompile.h"
#include "tools/DenseObject.h"
#include "tools/OverlappingObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The listing written as vo list writes it, with vo's heap or the defaults.
void Listed(benchmark::State& State, const vo::VOByteArray& Data, bool VoHeap) {
#if defined(__GLIBC__)
    if (VoHeap) {
        vo::cli::KeepFreedMemory();
    } else {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
#endif
    for (auto _ : State) {
        if (VoHeap)
            vo::cli::PrepareWorkingMemory(vo::cli::TidyWorkingMemory(Data.size()));
        std::size_t Written = 0;
        vo::WriteObjectListing(Data, vo::BaseVariant, {},
                               [&Written](std::string_view Piece) { Written += Piece.size(); });
        benchmark::DoNotOptimize(Written);
    }
}

void Dense(benchmark::State& State) {
    Listed(State, vo::tools::MakeDenseObject(40 * 1024, vo::BaseVariant), State.range(0) != 0);
}
BENCHMARK(Dense)->ArgName("vo_heap")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Handlers that all list the same 16 KiB of code: half a million lines.
void Shared(benchmark::State& State) {
    Listed(State, vo::tools::MakeSharedHitsObject(16 * 1024 - 240, vo::BaseVariant),
           State.range(0) != 0);
}
BENCHMARK(Shared)->ArgName("vo_heap")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
