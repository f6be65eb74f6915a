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
    NotFound,      // (delete, rename, lock) no such file
    Exists,        // (rename) another file has the new name
    BadValue,      // (blank image) a title, boot option or track count no catalogue holds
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

// Why the layout has no side Side (0 or more): "a single-sided image has
// only side 0"; nothing when it has.
std::optional<std::string> NoSuchSide(ImageLayout Layout, int Side);

// Writes File on Side: the file its name means there (FindEntry) is
// replaced, in its own sectors when the data fits there, and keeps its name
// as the catalogue writes it. Otherwise the data goes into the lowest run of free
// sectors that holds it; when the free sectors are enough only together,
// the side's files are first moved down to follow one another from sector 2.
// The image grows by whole tracks when the data lies past its end. A locked
// file is replaced only with Force; a replaced file's entry takes File's
// addresses and lock flag. The cycle number counts every change.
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

// Changes to one file's entry. Name is what FindEntry reads, on Side or on
// either side (-1); a locked file is changed only with Force. The data stays
// in its sectors; a removed file's sectors become free.
EditResult DeleteFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                      std::string_view Name, bool Force = false);
// Refuses a NewName the catalogue cannot hold or another file on the side
// has; the file may take its own name in other letters.
EditResult RenameFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                      std::string_view Name, std::string_view NewName, bool Force = false);
// Sets or clears the lock; a file already so gives the image unchanged.
EditResult SetLocked(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                     std::string_view Name, bool Locked);

// A blank image: Tracks (40 or 80) tracks a side, every side's catalogue
// empty with the title (at most 12 characters, printable ASCII other than ")
// and the boot option (0 to 3), and every other byte zero.
EditResult BlankImage(ImageLayout Layout, std::string_view Title, int BootOption, int Tracks);

} // namespace vo::disk
