// The catalogue of a disc image of the 8-bit machine's disc filing system:
// single-sided images (.ssd) and double-sided images whose sides are
// interleaved track by track (.dsd). Read-only; every read stays inside the
// image, and a damaged catalogue gives what can still be read plus a list of
// problems.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::disk {

inline constexpr std::size_t SectorSize = 256;
inline constexpr std::size_t SectorsPerTrack = 10;
inline constexpr std::size_t MaxEntries = 31;

enum class ImageLayout {
    SingleSided, // .ssd: the sectors of side 0 in order
    DoubleSided, // .dsd: track 0 side 0, track 0 side 1, track 1 side 0, ...
};

struct CatalogueEntry {
    int Side = 0;
    int Index = 0;                 // position in its side's catalogue, from 0
    char Directory = '$';          // without the lock bit
    std::string Name;              // up to 7 characters, padding removed
    std::uint32_t Load = 0;        // 18 bits
    std::uint32_t Exec = 0;        // 18 bits
    std::uint32_t Length = 0;      // 18 bits
    std::uint32_t StartSector = 0; // 10 bits
    bool Locked = false;
    // Its data runs past the image's end or starts inside the catalogue: no
    // file can be read from it.
    bool OutsideImage = false;

    // "D.NAME", as the disc filing system writes it.
    std::string FullName() const;
};

struct CatalogueProblem {
    int Side = 0;
    int Entry = -1;   // the entry's index, or -1 for the catalogue as a whole
    std::string Text; // names the entry, e.g. entry 2 "T.GAME": ...
};

struct SideCatalogue {
    std::string Title; // up to 12 characters, padding removed
    std::uint8_t Cycle = 0;
    std::uint8_t BootOption = 0;
    std::uint32_t DiscSectors = 0; // the sector count the catalogue gives
};

struct Catalogue {
    std::vector<SideCatalogue> Sides;    // one per side whose catalogue is in the image
    std::vector<CatalogueEntry> Entries; // side 0 first, each side in catalogue order
    std::vector<CatalogueProblem> Problems;
};

// Reads the catalogue of one side (or both) from the image's bytes.
Catalogue ReadCatalogue(std::span<const std::uint8_t> Image, ImageLayout Layout);

// The same from the start of an image of ImageSize bytes, of which Start
// holds at least the catalogue sectors (CatalogueParts); other bytes of
// Start are not looked at. Tells which entries run past the image's end
// without the image's bytes.
Catalogue ReadCatalogue(std::span<const std::uint8_t> Start, ImageLayout Layout,
                        std::uint64_t ImageSize);

// The offset in the image of byte SideOffset of a side, counted from the
// side's first sector: the sides of a .dsd alternate track by track.
std::uint64_t ImageOffset(ImageLayout Layout, int Side, std::uint64_t SideOffset);

// Where the catalogue sectors of each side lie in an image: offset and size
// in bytes, side 0 first.
struct ImagePart {
    std::uint64_t Offset = 0;
    std::size_t Size = 0;
};
std::vector<ImagePart> CatalogueParts(ImageLayout Layout);

// How much of an image any catalogue can reach: a file starts at sector 1023
// at most and is less than 256 KiB long, so no byte past this size is ever
// read (about 512 KiB for .ssd, 1 MiB for .dsd).
std::uint64_t ReachableSize(ImageLayout Layout);

// The entry's bytes as far as the image holds them (shorter than Length when
// the image ends early).
VOByteArray ReadEntryData(std::span<const std::uint8_t> Image, ImageLayout Layout,
                          const CatalogueEntry& Entry);

// Finds an entry by "D.NAME" on the given side (-1: any side, side 0 first).
// A name without a directory ("GAME", or one whose second character is not
// a full stop) is looked up in "$". Directory and name compare without regard
// to letter case, as the filing system does. Returns nullptr when absent.
const CatalogueEntry* FindEntry(const Catalogue& Cat, std::string_view Name, int Side = -1);

// The name that tells the kind of a file taken from a disc: "D.NAME", or
// NAME alone for the root directory "$". So directory T and name GAME give
// "T.GAME", and directory $ with name "eO.GAME" gives "eO.GAME".
std::string KindName(char Directory, std::string_view Name);

} // namespace vo::disk
