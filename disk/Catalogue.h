// The catalogue of a disc image of the 8-bit machine's disc filing system:
// single-sided images (.ssd) and double-sided images whose sides are
// interleaved track by track (.dsd). Read-only; every read stays inside the
// image, and a damaged catalogue gives what can still be read plus a list of
// problems.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::disk {

inline constexpr std::size_t SectorSize = 256;
inline constexpr std::size_t SectorsPerTrack = 10;
inline constexpr std::size_t MaxEntries = 31;
inline constexpr std::uint32_t CatalogueSectors = 2; // at the start of each side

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

// The sectors of a side that no file uses: of those past the catalogue's
// two and below the side's sector count.
std::uint32_t FreeSectors(const Catalogue& Cat, int Side);

// The entry's bytes as far as the image holds them (shorter than Length when
// the image ends early).
VOByteArray ReadEntryData(std::span<const std::uint8_t> Image, ImageLayout Layout,
                          const CatalogueEntry& Entry);

// A name as the catalogue holds it: one directory character and a name of
// one to seven characters.
struct DiscName {
    char Directory = '$';
    std::string Name;

    std::string FullName() const; // "D.NAME"
};

inline constexpr std::size_t MaxNameLength = 7;

// Reads "D.NAME" (a second character that is a full stop), or "NAME" for the
// root directory "$" ("eO.GAME" is the name eO.GAME in "$"). Nothing when
// the catalogue cannot hold the name, with the reason in Why: an empty name,
// more than seven characters after the directory, a blank, a control byte or
// a character outside ASCII, or one of the filing system's wildcards and
// separators (# * : ").
std::optional<DiscName> ParseDiscName(std::string_view Text, std::string& Why);

// Whether the entry has the name D.NAME to the filing system: directory and
// name compared without regard to letter case.
bool SameName(const CatalogueEntry& Entry, char Directory, std::string_view Name);

// Which entry a name means: the one rule that reading a file, writing one
// and every change to a catalogue use. Text "D.NAME" is the name NAME in
// directory D, any other text the name in "$"; names compare as SameName
// does. When no entry has that name and Text gives a directory other than
// "$", Text as a whole is tried as a name in "$" ("O.GAME" may be the root
// name O.GAME). Side -1 looks on either side, side 0 first. A catalogue that
// holds one name twice is damaged (ReadCatalogue names it, and nothing is
// written into it); reading it, the entry written with the very letters of
// Text is taken, else the first. Returns nullptr when no entry has the name.
const CatalogueEntry* FindEntry(const Catalogue& Cat, std::string_view Text, int Side = -1);

// The name that tells the kind of a file taken from a disc: "D.NAME", or
// NAME alone for the root directory "$". So directory T and name GAME give
// "T.GAME", and directory $ with name "eO.GAME" gives "eO.GAME".
std::string KindName(char Directory, std::string_view Name);

} // namespace vo::disk
