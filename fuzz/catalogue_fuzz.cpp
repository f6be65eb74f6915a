// Any bytes as a disc image of either layout: the catalogue is read, every
// entry's data is read out, and every entry is found again by name.
#include "disk/Catalogue.h"
#include "disk/InfFile.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::span<const std::uint8_t> Image(Data, Size);
    for (const auto Layout :
         {vo::disk::ImageLayout::SingleSided, vo::disk::ImageLayout::DoubleSided}) {
        const vo::disk::Catalogue Cat = vo::disk::ReadCatalogue(Image, Layout);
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
