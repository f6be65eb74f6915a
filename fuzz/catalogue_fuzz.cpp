// Any bytes as a disc image of either layout: the catalogue is read, every
// entry's data is read out, and every entry is found again by name. Reading
// only the catalogue sectors gives the same catalogue.
#include "disk/Catalogue.h"
#include "disk/InfFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

bool SameEntries(const vo::disk::Catalogue& A, const vo::disk::Catalogue& B) {
    const auto Same = [](const vo::disk::CatalogueEntry& X, const vo::disk::CatalogueEntry& Y) {
        return X.Side == Y.Side && X.Index == Y.Index && X.FullName() == Y.FullName() &&
               X.Load == Y.Load && X.Exec == Y.Exec && X.Length == Y.Length &&
               X.StartSector == Y.StartSector && X.Locked == Y.Locked;
    };
    const auto SameProblem = [](const vo::disk::CatalogueProblem& X,
                                const vo::disk::CatalogueProblem& Y) {
        return X.Side == Y.Side && X.Entry == Y.Entry && X.Text == Y.Text;
    };
    return std::equal(A.Entries.begin(), A.Entries.end(), B.Entries.begin(), B.Entries.end(),
                      Same) &&
           std::equal(A.Problems.begin(), A.Problems.end(), B.Problems.begin(), B.Problems.end(),
                      SameProblem) &&
           A.Sides.size() == B.Sides.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::span<const std::uint8_t> Image(Data, Size);
    for (const auto Layout :
         {vo::disk::ImageLayout::SingleSided, vo::disk::ImageLayout::DoubleSided}) {
        const vo::disk::Catalogue Cat = vo::disk::ReadCatalogue(Image, Layout);

        // The catalogue sectors alone, as vo ls reads them.
        vo::VOByteArray Sectors;
        for (const vo::disk::ImagePart& Part : vo::disk::CatalogueParts(Layout)) {
            Sectors.resize(std::min<std::size_t>(Size, Part.Offset + Part.Size), 0);
            for (std::size_t i = Part.Offset; i < Sectors.size(); ++i)
                Sectors[i] = Data[i];
        }
        if (!SameEntries(Cat, vo::disk::ReadCatalogue(Sectors, Layout, Size)))
            __builtin_trap();

        for (const vo::disk::CatalogueEntry& Entry : Cat.Entries) {
            const vo::VOByteArray Bytes = vo::disk::ReadEntryData(Image, Layout, Entry);
            if (Bytes.size() > Entry.Length)
                __builtin_trap();
            if (!vo::disk::FindEntry(Cat, Entry.FullName(), Entry.Side))
                __builtin_trap();
        }
    }
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    if (const auto Record = vo::disk::ParseInf(Text))
        (void)vo::disk::InfKindName(*Record);
    return 0;
}
