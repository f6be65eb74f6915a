// Feeds every file below the given folders to the fuzz target once, so the
// corpus and past crashers run in the ordinary test build.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace fs = std::filesystem;

static void ReplayFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::vector<char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
}

int main(int argc, char** argv) {
    std::size_t Count = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path Root(argv[i]);
        if (!fs::is_directory(Root))
            continue;
        for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
            if (Entry.is_regular_file()) {
                ReplayFile(Entry.path());
                ++Count;
            }
        }
    }
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::cout << "replayed " << Count << " inputs\n";
    return 0;
}
