// Writing files into disc images of the 8-bit machine's disc filing system:
// adding, replacing and deleting a file on one side. Each edit takes the
// image's bytes and gives the whole new image, or a refusal and nothing: the
// caller writes the new bytes or keeps the old ones. The catalogue stays as
// the filing system keeps it: at most 31 entries, sorted by start sector
// from the highest down, no two files sharing a sector, every file inside
// the side's sectors.
#pragma once

#include "common/KitFiles.h"
#include "common/VOTypes.h"
#include "disk/Catalogue.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vo::disk {

// A name as the catalogue holds it: one directory character and a name of
// one to seven characters.
struct DiscName {
    char Directory = '$';
    std::string Name;

    std::string FullName() const; // "D.NAME"
};

inline constexpr std::size_t MaxNameLength = 7;

// Reads "D.NAME", or "NAME" for the root directory "$", as FindEntry does
// ("eO.GAME" is the name eO.GAME in "$"). Nothing when the catalogue cannot
// hold the name, with the reason in Why: an empty name, more than seven
// characters after the directory, a blank, a control byte or a character
// outside ASCII, or one of the filing system's wildcards and separators
// (# * : ").
std::optional<DiscName> ParseDiscName(std::string_view Text, std::string& Why);

// The entry of that name (directory and name compared without regard to
// letter case, as the filing system compares them) on Side, or on any side
// (-1, side 0 first); nullptr when there is none. Unlike FindEntry, "O.GAME"
// is only the name GAME in directory O.
const CatalogueEntry* FindFile(const Catalogue& Cat, const DiscName& Name, int Side = -1);

// A file to write, with what its catalogue entry holds besides its place.
struct DiscFile {
    DiscName Name;
    std::uint32_t Load = 0; // 18 bits are kept
    std::uint32_t Exec = 0; // 18 bits are kept
    bool Locked = false;
    VOByteArray Data; // less than 256 KiB
};

// The load address a kit file of the kind is saved with: 0x1900 for token
// files (the start of the kit's user memory), the variant's load base for
// object files (0x5AC0 base, 0x4990 e variant).
std::uint32_t KitLoadAddress(FileKind Kind);
inline constexpr std::uint32_t TokenFileLoad = 0x1900;

enum class Refusal {
    None,
    NoSuchSide,    // side 1 of a single-sided image, or past the sides
    BadName,       // the catalogue cannot hold the name
    TooLong,       // the data is 256 KiB or more
    Damaged,       // the side's catalogue is damaged: nothing is written into it
    Locked,        // the file there is locked and Force was not given
    CatalogueFull, // 31 files, and the file is a new one
    SideFull,      // not enough free sectors, even with the files moved together
    NotFound,      // (delete) no such file
};

// What an edit did, or why it did nothing.
struct EditResult {
    Refusal Why = Refusal::None;
    std::string Reason;     // the refusal in words, naming the side and the file
    VOByteArray Image;      // the whole image after the edit, when done
    CatalogueEntry Entry;   // the entry as written (put) or as it was (delete)
    bool Replaced = false;  // put: a file of that name was there
    bool InPlace = false;   // put: the new data went where the old file was
    bool Compacted = false; // put: the side's files were moved together to make room

    bool Done() const { return Why == Refusal::None; }
};

// Writes File on Side: a file of the same name (directory and name compared
// without regard to letter case) is replaced, in its own sectors when the
// data fits there. Otherwise the data goes into the lowest run of free
// sectors that holds it; when the free sectors are enough only together,
// the side's files are first moved down to follow one another from sector 2.
// The image grows by whole tracks when the data lies past its end. A locked
// file is replaced only with Force; a replaced file's entry takes File's
// name, addresses and lock flag. The cycle number counts the write.
EditResult PutFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                   const DiscFile& File, bool Force = false);

// The side a file named Name is written to: Side when it is 0 or more,
// else (-1) the side that holds a file of that name, else side 0.
int SideFor(const Catalogue& Cat, const DiscName& Name, int Side);

// The file Name on Side holding Data, as a kit file saved over a disc is
// written: a file of that name there keeps its load and execution addresses
// and its lock; a new one gets the load address its kind implies
// (KitLoadAddress; 0 for a name that tells no kit kind), executing there.
DiscFile FileToSave(const Catalogue& Cat, int Side, const DiscName& Name, VOByteArray Data);

// Writes Data into the image as the file Name, on the side SideFor picks,
// with the entry FileToSave gives: what saving a kit file into an image
// does. Refuses as PutFile does (a locked file only with Force).
EditResult SaveFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                    const DiscName& Name, VOByteArray Data, bool Force = false);

// Removes the entry Name ("D.NAME" or "NAME", as for PutFile) from Side's
// catalogue; its sectors become free. A locked file only with Force.
EditResult DeleteFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                      std::string_view Name, bool Force = false);

} // namespace vo::disk
