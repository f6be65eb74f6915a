// Writes the tidied (and some raw) listings of generated object files into
// the given folder (default: tests/golden), where the golden listing tests
// compare them with what the decompiler gives. Run it only when a change of
// the listings is meant, and read the difference before committing it.
#include "tools/GoldenListings.h"

#include "objects/Decompile.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: make_golden_listings [folder]\n";
        return 2;
    }
    const std::filesystem::path Folder = argc == 2 ? argv[1] : "tests/golden";
    for (const vo::tools::GoldenInput& Input : vo::tools::GoldenInputs()) {
        const std::filesystem::path Path = Folder / Input.FileName;
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        for (const std::string& Line : vo::Decompile(Input.Bytes(), Input.Variant, Input.Tidy))
            Out << Line << '\n';
        if (!Out.flush()) {
            std::cerr << "make_golden_listings: cannot write " << Path.string() << '\n';
            return 1;
        }
    }
    return 0;
}
