// Writes the inputs of bench/compare.sh into a folder: dense object files of
// 16 KiB and 64 KiB (O.DENSE16, O.DENSE64) and a batch of generated object
// files of both variants (batch/O.Bnnnn and batch/eO.Bnnnn).
#include "tools/DenseObject.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

bool WriteFile(const fs::path& Path, const vo::VOByteArray& Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Bytes.data()),
              static_cast<std::streamsize>(Bytes.size()));
    return static_cast<bool>(Out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_bench_inputs DIR [BATCH_COUNT [BATCH_FILE_SIZE]]\n";
        return 2;
    }
    const fs::path Folder = argv[1];
    const int Count = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::size_t BatchSize = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 4096;
    fs::create_directories(Folder / "batch");
    bool Ok =
        WriteFile(Folder / "O.DENSE16",
                  vo::tools::MakeDenseObject(16 * 1024, vo::BaseVariant, 16)) &&
        WriteFile(Folder / "O.DENSE64", vo::tools::MakeDenseObject(64 * 1024, vo::BaseVariant, 64));
    for (int i = 0; Ok && i < Count; ++i) {
        const std::uint8_t Variant = i % 2 == 0 ? vo::BaseVariant : vo::EVariant;
        char Name[32];
        std::snprintf(Name, sizeof Name, "%s.B%04d", Variant == vo::BaseVariant ? "O" : "eO", i);
        Ok = WriteFile(
            Folder / "batch" / Name,
            vo::tools::MakeDenseObject(BatchSize, Variant, static_cast<std::uint32_t>(i + 1)));
    }
    if (!Ok) {
        std::cerr << "make_bench_inputs: cannot write in " << Folder << "\n";
        return 1;
    }
    return 0;
}
