// vo's start-up and heap settings, each against the same run without it, in
// one run. Each run is a fresh process (this program started again with
// --run), as vo is from the shell, so that neither side inherits the
// other's heap or threads:
//   Interrupts: `vo list` of a dense 10 KiB file to /dev/null, with the
//     thread that acts on interrupts started at the start of the run, or by
//     the first file written (vo's way: this run writes none, and starts no
//     thread).
//   LargePages: the tidied listing of dense code of 10 and 40 KiB and of
//     damaged code of 40 KiB, with the heap growing in pages of 2 MiB (vo's
//     way for a listing of LargeListingFileSize bytes or more) or of 4 KiB.
// vo keeps each while it pays.
#include "cli/VoCli.h"
#include "cli/WorkingMemory.h"
#include "fileio/Interrupt.h"
#include "objects/Decompile.h"
#include "tools/DamagedObject.h"
#include "tools/DenseObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The inputs, written once into a scratch folder.
struct Inputs {
    fs::path Folder;
    std::string Dense10;
    std::string Dense40;
    std::string Damaged40;

    Inputs()
        : Folder(fs::temp_directory_path() / ("vo_startup_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(Folder);
        Dense10 = Write("O.DENSE10", vo::tools::MakeDenseObject(10 * 1024, vo::BaseVariant, 10));
        Dense40 = Write("O.DENSE40", vo::tools::MakeDenseObject(40 * 1024, vo::BaseVariant, 40));
        Damaged40 = Write("O.DAMAGED40", vo::tools::MakeDamagedObject(40 * 1024, vo::BaseVariant));
    }
    ~Inputs() {
        std::error_code Error;
        fs::remove_all(Folder, Error);
    }

    std::string Write(const std::string& Name, const vo::VOByteArray& Bytes) const {
        std::ofstream(Folder / Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()),
                   static_cast<std::streamsize>(Bytes.size()));
        return (Folder / Name).string();
    }
};

const Inputs& TheInputs() {
    static const Inputs Made;
    return Made;
}

// The child: --run interrupts-at-start|interrupts-at-first-file FILE, or
// --run large-pages|small-pages FILE.
int RunChild(const std::string& Way, const std::string& File) {
    vo::cli::KeepFreedMemory();
    if (Way.starts_with("interrupts")) {
        vo::RemoveTemporaryFileOnInterrupt("vo");
        if (Way == "interrupts-at-start") {
            // The first scope that holds interrupts back starts the thread.
            const vo::InterruptsHeld Held;
        }
        std::istringstream In;
        std::ostringstream Out, Err;
        return vo::cli::RunVo({"list", File, "-o", "/dev/null"}, In, Out, Err);
    }
    std::ifstream Stream(File, std::ios::binary);
    const vo::VOByteArray Data{std::istreambuf_iterator<char>(Stream),
                               std::istreambuf_iterator<char>()};
    if (Way == "large-pages")
        vo::cli::GrowHeapInLargePages();
    std::string Listing;
    vo::DecodeObject(Data, vo::Variant::Base, {.Tidy = true},
                     [&](std::string_view Text) { Listing += Text; });
    return Listing.empty() ? 1 : 0;
}

// Runs this program again with --run Way File; the wall time from its
// start to its end, in seconds.
double TimeChild(const char* Way, const std::string& File) {
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Child = ::fork();
    if (Child == 0) {
        const char* Args[] = {"startup_bench", "--run", Way, File.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(Args));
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

void LargePages(benchmark::State& State) {
    const Inputs& In = TheInputs();
    const std::string& File = State.range(0) == 10   ? In.Dense10
                              : State.range(0) == 40 ? In.Dense40
                                                     : In.Damaged40;
    Run(State, State.range(1) != 0 ? "large-pages" : "small-pages", File);
}
// dense_kib 0: the damaged code of 40 KiB.
BENCHMARK(LargePages)
    ->ArgNames({"dense_kib", "large"})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({40, 1})
    ->Args({40, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0)
        return RunChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
