// Writes the sample game as O.GAME and eO.GAME into the given folder
// (default: samples).
#include "tools/SampleGame.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// The bytes go to a sibling file, O.GAME.part for O.GAME, which is then renamed over Path, so a
// failed write leaves an earlier sample intact. The folder must already exist.
bool WriteFile(const std::filesystem::path& Path, const vo::VOByteArray& Bytes) {
    const std::filesystem::path Temporary = Path.string() + ".part";
    {
        std::ofstream Out(Temporary, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Bytes.data()),
                  static_cast<std::streamsize>(Bytes.size()));
        // Buffered bytes may fail only here; the closing brace then closes the stream before the
        // rename.
        if (!Out.flush()) {
            std::cerr << "make_samples: cannot write " << Temporary.string() << '\n';
            return false;
        }
    }
    std::error_code Error;
    std::filesystem::rename(Temporary, Path, Error);
    if (Error) {
        std::cerr << "make_samples: cannot write " << Path.string() << ": " << Error.message()
                  << '\n';
        // This reuses Error, so the message above has to be printed first.
        std::filesystem::remove(Temporary, Error);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: make_samples [folder]\n";
        return 2;
    }
    const std::filesystem::path Folder = argc == 2 ? argv[1] : "samples";
    // If O.GAME fails, eO.GAME is not attempted; if only eO.GAME fails, the new O.GAME stays.
    const bool Written = WriteFile(Folder / "O.GAME", vo::tools::MakeSampleGame(vo::BaseVariant)) &&
                         WriteFile(Folder / "eO.GAME", vo::tools::MakeSampleGame(vo::EVariant));
    return Written ? 0 : 1;
}
