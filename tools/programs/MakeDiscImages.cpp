// Writes the sample disc images GAMES.ssd and GAMES.dsd from the sample game
// files in a folder (default: samples/). T.GAME and O.GAME go in directories
// T and O; the e-variant files keep their whole name in the root directory
// ("$.eT.GAME"), since a directory is one character. The single-sided image
// holds every sample found; the double-sided one holds the base-variant
// files on side 0 and the e-variant files on side 1.
#include "tools/DiscImage.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

struct Sample {
    const char* FileName;
    char Directory;
    const char* Name;
    std::uint32_t Load;
    int Side;
};

// Object files load at their variant's base; token files at the start of
// user memory.
constexpr Sample Samples[] = {
    {"T.GAME", 'T', "GAME", 0x1900, 0},
    {"O.GAME", 'O', "GAME", 0x5AC0, 0},
    {"eT.GAME", '$', "eT.GAME", 0x1900, 1},
    {"eO.GAME", '$', "eO.GAME", 0x4990, 1},
};

bool WriteWhole(const fs::path& Path, const vo::VOByteArray& Bytes) {
    const fs::path Temporary = Path.string() + ".tmp";
    {
        std::ofstream Out(Temporary, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Bytes.data()),
                  static_cast<std::streamsize>(Bytes.size()));
        if (!Out.flush())
            return false;
    }
    std::error_code Error;
    fs::rename(Temporary, Path, Error);
    return !Error;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path Folder = argc > 1 ? argv[1] : "samples";
    std::vector<vo::tools::DiscFile> Files;
    for (const Sample& S : Samples) {
        std::ifstream In(Folder / S.FileName, std::ios::binary);
        if (!In)
            continue;
        vo::tools::DiscFile File;
        File.Directory = S.Directory;
        File.Name = S.Name;
        File.Load = S.Load;
        File.Exec = S.Load;
        File.Side = S.Side;
        File.Data.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        Files.push_back(std::move(File));
        std::cout << "adding " << S.FileName << "\n";
    }

    std::vector<vo::tools::DiscFile> SingleSided = Files;
    for (auto& File : SingleSided)
        File.Side = 0;
    const vo::VOByteArray Ssd =
        vo::tools::MakeDiscImage(SingleSided, {.DoubleSided = false, .Title = "GAMES"});
    const vo::VOByteArray Dsd =
        vo::tools::MakeDiscImage(Files, {.DoubleSided = true, .Title = "GAMES"});
    if (!WriteWhole(Folder / "GAMES.ssd", Ssd) || !WriteWhole(Folder / "GAMES.dsd", Dsd)) {
        std::cerr << "make_disc_images: cannot write the images in " << Folder << "\n";
        return 1;
    }
    std::cout << "wrote " << (Folder / "GAMES.ssd") << " and " << (Folder / "GAMES.dsd") << "\n";
    return 0;
}
