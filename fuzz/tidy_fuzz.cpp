// Turns fuzz bytes into a raw-looking object listing and runs the tidy step
// over it; small listings are also checked against the plain readings of the
// passes, both the original one and the mended one, and where the mended
// passes note no change of course they must give the original lines.
#include "objects/TidyListing.h"
#include "tests/RawListingGen.h"
#include "tests/TidyOracle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Each byte adds a fragment of the words the passes look for, ends the line,
// or (after an escape byte) adds itself as a character. Lines stop growing at
// a few hundred characters: the decompiler writes none longer than about
// fifty, and the label search's cost grows with the length of label names.
vo::Listing ListingFromBytes(const std::uint8_t* Data, std::size_t Size) {
    constexpr std::size_t Fragments = vo::gen::Fragments.size();
    constexpr std::size_t NewLine = Fragments;
    constexpr std::size_t Escape = Fragments + 1;
    constexpr std::size_t Prefix = Fragments + 2;
    constexpr std::size_t LongestLine = 256;
    vo::Listing Lines(1);
    for (std::size_t k = 0; k < Size; ++k) {
        if (Lines.back().size() >= LongestLine) {
            Lines.emplace_back();
            continue;
        }
        const std::size_t Code = Data[k] % (Fragments + 3);
        if (Code < Fragments) {
            Lines.back() += vo::gen::Fragments[Code];
        } else if (Code == NewLine) {
            Lines.emplace_back();
        } else if (Code == Escape && k + 1 < Size) {
            Lines.back() += static_cast<char>(Data[++k]);
        } else if (Code == Prefix && k + 1 < Size) {
            Lines.back() += vo::gen::Hex(0x100 + Data[++k] % 32) + ": ";
        }
    }
    return Lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const vo::Listing Raw = ListingFromBytes(Data, Size);
    vo::Listing Whole = Raw;
    vo::TidyListing(Whole);
    if (Raw.size() > 200)
        return 0;
    vo::Listing Original = Raw;
    vo::RunTidyPasses(Original, vo::tidy::Rules::Original);
    vo::Listing Plain = Raw;
    vo::oracle::TidyListing(Plain);
    if (Plain != Original)
        std::abort();
    vo::Listing Mended = Raw;
    const vo::tidy::PassNotes Notes = vo::RunTidyPasses(Mended, vo::tidy::Rules::Mended);
    Plain = Raw;
    vo::oracle::mended::TidyListing(Plain);
    if (Plain != Mended || (!Notes.Deviated && Mended != Original))
        std::abort();
    return 0;
}
