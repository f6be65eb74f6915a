// The two catalogue sectors at the start of each side of a disc, read and
// written here and nowhere else. Their layout, byte by byte:
//
// Sector 0
//   0-7     the title's first eight characters
//   8*i     for entry i (from 1): the name in seven bytes, padded with
//           blanks, then the directory character with the lock in bit 7
// Sector 1
//   0-3     the title's last four characters
//   4       the cycle number, counting the writes in binary-coded decimal
//   5       the number of entries times 8
//   6       the boot option in bits 4-5, bits 8-9 of the sector count in 0-1
//   7       the sector count's low byte
//   8*i     for entry i: load address, execution address and length, two
//           bytes each, low first; a byte of their high bits (start sector
//           bits 8-9 in bits 0-1, load 16-17 in 2-3, length 16-17 in 4-5,
//           execution 16-17 in 6-7); the start sector's low byte
//
// A title or name shorter than its field is padded with blanks; trailing
// blanks and zero bytes are padding when read.
#pragma once

#include "disk/Catalogue.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vo::disk {

inline constexpr std::size_t CatalogueBytes = 2 * SectorSize;
inline constexpr std::size_t TitleLength = 12;
using CatalogueBlock = std::array<std::uint8_t, CatalogueBytes>;

// The catalogue of one side as its bytes hold it.
struct DecodedCatalogue {
    SideCatalogue Header;
    std::uint8_t CountByte = 0;          // as stored; the entries are CountByte / 8
    std::vector<CatalogueEntry> Entries; // Side and Index set; OutsideImage is not looked at
};

DecodedCatalogue DecodeCatalogue(const CatalogueBlock& Block, int Side);

// The bytes of a catalogue listing Entries (at most 31) in the order given,
// with the header's title, cycle number, boot option and sector count. Only
// the low 18 bits of addresses and lengths, 10 of the start sector and 12
// characters of the title are kept. DecodeCatalogue reads it back.
CatalogueBlock EncodeCatalogue(const SideCatalogue& Header,
                               std::span<const CatalogueEntry> Entries);

// The catalogue sectors of a side, copied out of and into an image (which
// must hold them: CatalogueParts tells where).
CatalogueBlock CatalogueBlockOf(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side);
void PlaceCatalogueBlock(std::span<std::uint8_t> Image, ImageLayout Layout, int Side,
                         const CatalogueBlock& Block);

} // namespace vo::disk
