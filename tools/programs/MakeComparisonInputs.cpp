// Writes a set of object files for comparing the output of two builds of vo:
// compiled games (with and without loops, with long handlers), dense files
// from 10 KiB to 1 MiB, files of random bytes, damaged games (random code in
// one handler, handlers out of order), and files whose handlers overlap.
// bench/compare_outputs.sh runs both builds over them.
#include "tools/CompiledGame.h"
#include "tools/DenseObject.h"
#include "tools/Dice.h"
#include "tools/OverlappingObject.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

bool Failed = false;

void Write(const fs::path& Path, const vo::VOByteArray& Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Bytes.data()),
              static_cast<std::streamsize>(Bytes.size()));
    Failed = Failed || !Out.flush();
}

std::string Prefix(std::uint8_t Variant) {
    return Variant == vo::BaseVariant ? "O." : "eO.";
}

std::string Numbered(const char* Stem, int n) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%s%03d", Stem, n);
    return Text;
}

vo::VOByteArray RandomBytes(vo::tools::Dice& Roll, std::size_t Size) {
    vo::VOByteArray Bytes(Size);
    for (std::uint8_t& B : Bytes)
        B = static_cast<std::uint8_t>(Roll.Next());
    return Bytes;
}

std::uint16_t LoadBase(std::uint8_t Variant) {
    return Variant == vo::BaseVariant ? 0x5AC0 : 0x4990;
}

// Handler addresses that rise through the code of a file of Size bytes: the
// header of a game whose code is random.
void PlausibleHeader(vo::VOByteArray& Bytes, std::uint8_t Variant, vo::tools::Dice& Roll) {
    const std::size_t Code = Bytes.size() - 240;
    for (int c = 0; c < 32; ++c) {
        const std::size_t Action = 240 + Code * static_cast<std::size_t>(c) / 32;
        const std::size_t Hits = Action + Roll.Below(Code / 32 + 1);
        const auto Put = [&](int Table, std::size_t Offset) {
            const auto Address = static_cast<std::uint16_t>(LoadBase(Variant) + Offset);
            Bytes[static_cast<std::size_t>(16 + Table * 64 + c)] = Address & 0xFF;
            Bytes[static_cast<std::size_t>(48 + Table * 64 + c)] = Address >> 8;
        };
        Put(0, Action);
        Put(1, Roll.OneIn(3) ? 0 - LoadBase(Variant) : Hits);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_comparison_inputs DIR\n";
        return 2;
    }
    const fs::path Dir = argv[1];
    fs::create_directories(Dir);
    vo::tools::Dice Roll(20261216);
    for (int n = 0; n < 60; ++n) {
        const std::uint8_t Variant = n % 2 == 0 ? vo::BaseVariant : vo::EVariant;
        const int Length = n % 5 == 4 ? 40 + n : 0;
        Write(Dir / (Prefix(Variant) + Numbered("GAME", n)),
              vo::tools::MakeCompiledGame(Variant, static_cast<std::uint32_t>(n + 1), n % 3 != 0,
                                          Length));
    }
    const std::size_t DenseSizes[] = {2048, 10240, 16384, 40960, 65536, 1 << 20};
    for (std::size_t k = 0; k < std::size(DenseSizes); ++k)
        Write(Dir / Numbered("O.DENSE", static_cast<int>(k)),
              vo::tools::MakeDenseObject(DenseSizes[k], vo::BaseVariant,
                                         static_cast<std::uint32_t>(k + 7)));
    for (int n = 0; n < 150; ++n) {
        const std::uint8_t Variant = n % 2 == 0 ? vo::BaseVariant : vo::EVariant;
        const std::size_t Size = n < 10 ? Roll.Below(400) : 240 + Roll.Below(60000);
        Write(Dir / (Prefix(Variant) + Numbered("RANDOM", n)), RandomBytes(Roll, Size));
    }
    for (int n = 0; n < 40; ++n) {
        const std::uint8_t Variant = n % 2 == 0 ? vo::BaseVariant : vo::EVariant;
        vo::VOByteArray Bytes = RandomBytes(Roll, 1024 + Roll.Below(60000));
        PlausibleHeader(Bytes, Variant, Roll);
        Write(Dir / (Prefix(Variant) + Numbered("CODE", n)), Bytes);
    }
    for (int n = 0; n < 30; ++n) {
        // A compiled game with random bytes over part of its code, or with
        // two characters' ACTION addresses swapped.
        const std::uint8_t Variant = n % 2 == 0 ? vo::BaseVariant : vo::EVariant;
        vo::VOByteArray Bytes = vo::tools::MakeCompiledGame(
            Variant, static_cast<std::uint32_t>(1000 + n), true, n % 3 == 0 ? 60 : 0);
        if (n % 2 == 0 && Bytes.size() > 300) {
            const std::size_t From = 240 + Roll.Below(Bytes.size() - 240);
            const std::size_t Count =
                1 + Roll.Below(std::min<std::size_t>(2000, Bytes.size() - From));
            for (std::size_t k = 0; k < Count; ++k)
                Bytes[From + k] = static_cast<std::uint8_t>(Roll.Next());
        } else {
            const std::size_t a = Roll.Below(31);
            std::swap(Bytes[16 + a], Bytes[16 + a + 1]);
            std::swap(Bytes[48 + a], Bytes[48 + a + 1]);
        }
        Write(Dir / (Prefix(Variant) + Numbered("DAMAGED", n)), Bytes);
    }
    const std::size_t Shared[] = {8, 500, 4000};
    for (std::size_t k = 0; k < std::size(Shared); ++k)
        Write(Dir / Numbered("O.SHARED", static_cast<int>(k)),
              vo::tools::MakeSharedHitsObject(Shared[k], vo::BaseVariant));
    if (Failed) {
        std::cerr << "make_comparison_inputs: cannot write in " << Dir << "\n";
        return 1;
    }
    return 0;
}
