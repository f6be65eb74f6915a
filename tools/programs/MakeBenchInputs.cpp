// Writes the inputs of bench/compare.sh and bench/instructions.sh into a
// folder: dense object files of 10, 16, 40 and 64 KiB (O.DENSE10 ...),
// compiled games of about 14 and 39 KB (O.GAME14, O.GAME39), damaged code of
// 10 and 40 KiB with one handler (O.DAMAGED10, O.DAMAGED40) and of 40 KiB with
// 32 handlers spread over it (O.DAMAGED40H32), and a batch of generated
// object files of both variants (batch/O.Bnnnn and batch/eO.Bnnnn).
#include "tools/CompiledGame.h"
#include "tools/DamagedObject.h"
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
        WriteFile(Folder / "O.DENSE64",
                  vo::tools::MakeDenseObject(64 * 1024, vo::BaseVariant, 64)) &&
        WriteFile(Folder / "O.DENSE10",
                  vo::tools::MakeDenseObject(10 * 1024, vo::BaseVariant, 10)) &&
        WriteFile(Folder / "O.DENSE40",
                  vo::tools::MakeDenseObject(40 * 1024, vo::BaseVariant, 40)) &&
        WriteFile(Folder / "O.GAME14", vo::tools::MakeCompiledGame(vo::BaseVariant, 4, true, 80)) &&
        WriteFile(Folder / "O.GAME39",
                  vo::tools::MakeCompiledGame(vo::BaseVariant, 4, true, 250)) &&
        WriteFile(Folder / "O.DAMAGED10",
                  vo::tools::MakeDamagedObject(10 * 1024, vo::BaseVariant)) &&
        WriteFile(Folder / "O.DAMAGED40",
                  vo::tools::MakeDamagedObject(40 * 1024, vo::BaseVariant)) &&
        WriteFile(Folder / "O.DAMAGED40H32",
                  vo::tools::MakeDamagedObject(40 * 1024, vo::BaseVariant, 1, 32));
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
