/*
 * Converts between the two raw catalogue sectors and the structures the rest of the program edits.
 * DecodeCatalogue and EncodeCatalogue work on a detached block in which the second sector begins
 * at SectorSize, so neither needs to know the image layout. CatalogueBlockOf and
 * PlaceCatalogueBlock carry that block out of and into an image, asking ImageOffset where the side
 * begins. An edit therefore runs from block to entries and back to a block, and a field moved in
 * the decoder must move in the encoder too.
 */
#include "disk/CatalogueCodec.h"

#include <algorithm>
#include <string>

namespace vo::disk {

namespace {

constexpr std::size_t NameBytes = 7;
constexpr std::size_t EntryBytes = 8;
constexpr std::size_t TitleInFirst = 8;

// Strips from the end only, so blanks inside a title or name survive; text that is all padding
// comes back empty.
std::string TrimPadding(std::string Text) {
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\0'))
        Text.pop_back();
    return Text;
}

std::uint8_t Low(std::uint32_t Value) {
    return static_cast<std::uint8_t>(Value & 0xFF);
}

// Two bits of Value starting at bit From: Bits(0x31900, 16) is 3. The shift binds tighter than the
// mask.
std::uint8_t Bits(std::uint32_t Value, unsigned From) {
    return static_cast<std::uint8_t>(Value >> From & 3);
}

} // namespace

DecodedCatalogue DecodeCatalogue(const CatalogueBlock& Block, int Side) {
    const auto Byte = [&](std::size_t At) { return Block[At]; };
    DecodedCatalogue Read;
    std::string Title;
    // The title is split over both sectors: character 7 comes from byte 7, character 8 from byte
    // SectorSize + 0.
    for (std::size_t i = 0; i < TitleLength; ++i)
        Title +=
            static_cast<char>(i < TitleInFirst ? Byte(i) : Byte(SectorSize + i - TitleInFirst));
    Read.Header.Title = TrimPadding(Title);
    Read.Header.Cycle = Byte(SectorSize + 4);
    Read.CountByte = Byte(SectorSize + 5);
    const std::uint8_t Options = Byte(SectorSize + 6);
    Read.Header.BootOption = (Options >> 4) & 3;
    // With an options byte of 0x23 and a low byte of 0x20 the boot option is 2 and the count
    // 0x320, that is 800 sectors.
    Read.Header.DiscSectors = static_cast<std::uint32_t>(Options & 3) << 8 | Byte(SectorSize + 7);

    // The division drops a remainder, and even a count byte of 255 gives 31 entries. CountByte
    // itself is kept as stored, so a caller can still see a remainder.
    const std::size_t Count = Read.CountByte / EntryBytes;
    for (std::size_t i = 0; i < Count; ++i) {
        // Slot 0 of both sectors holds the title and header fields, so entry i sits in slot i + 1.
        const std::size_t Names = EntryBytes * (i + 1);
        const std::size_t Info = SectorSize + EntryBytes * (i + 1);
        CatalogueEntry Entry;
        Entry.Side = Side;
        Entry.Index = static_cast<int>(i);
        std::string Name;
        for (std::size_t k = 0; k < NameBytes; ++k)
            Name += static_cast<char>(Byte(Names + k));
        Entry.Name = TrimPadding(Name);
        const std::uint8_t DirectoryByte = Byte(Names + NameBytes);
        Entry.Directory = static_cast<char>(DirectoryByte & 0x7F);
        Entry.Locked = (DirectoryByte & 0x80) != 0;
        const std::uint32_t High = Byte(Info + 6);
        // Joins two low-first bytes with two bits of the shared high byte. Bytes 00 19 with High
        // 0x0C and Shift 2 give 0x31900.
        const auto Field = [&](std::size_t At, unsigned Shift) {
            return std::uint32_t{Byte(Info + At)} | std::uint32_t{Byte(Info + At + 1)} << 8 |
                   (High >> Shift & 3) << 16;
        };
        Entry.Load = Field(0, 2);
        Entry.Exec = Field(2, 6);
        Entry.Length = Field(4, 4);
        Entry.StartSector = (High & 3) << 8 | Byte(Info + 7);
        Read.Entries.push_back(Entry);
    }
    return Read;
}

CatalogueBlock EncodeCatalogue(const SideCatalogue& Header,
                               std::span<const CatalogueEntry> Entries) {
    // Starts all zero, so the slots past the last entry are written as zeros.
    CatalogueBlock Block{};
    const auto Set = [&](std::size_t At, std::uint8_t Value) { Block[At] = Value; };
    for (std::size_t i = 0; i < TitleLength; ++i) {
        const auto Char =
            static_cast<std::uint8_t>(i < Header.Title.size() ? Header.Title[i] : ' ');
        Set(i < TitleInFirst ? i : SectorSize + i - TitleInFirst, Char);
    }
    // Entries past MaxEntries are dropped without a report; PutFile refuses a file too many before
    // it gets here.
    const std::size_t Count = std::min(Entries.size(), MaxEntries);
    Set(SectorSize + 4, Header.Cycle);
    Set(SectorSize + 5, static_cast<std::uint8_t>(Count * EntryBytes));
    Set(SectorSize + 6,
        static_cast<std::uint8_t>((Header.BootOption & 3) << 4 | Bits(Header.DiscSectors, 8)));
    Set(SectorSize + 7, Low(Header.DiscSectors));
    for (std::size_t i = 0; i < Count; ++i) {
        const CatalogueEntry& Entry = Entries[i];
        const std::size_t Names = EntryBytes * (i + 1);
        const std::size_t Info = SectorSize + EntryBytes * (i + 1);
        for (std::size_t k = 0; k < NameBytes; ++k)
            Set(Names + k, static_cast<std::uint8_t>(k < Entry.Name.size() ? Entry.Name[k] : ' '));
        Set(Names + NameBytes,
            static_cast<std::uint8_t>((Entry.Directory & 0x7F) | (Entry.Locked ? 0x80 : 0)));
        Set(Info + 0, Low(Entry.Load));
        Set(Info + 1, Low(Entry.Load >> 8));
        Set(Info + 2, Low(Entry.Exec));
        Set(Info + 3, Low(Entry.Exec >> 8));
        Set(Info + 4, Low(Entry.Length));
        Set(Info + 5, Low(Entry.Length >> 8));
        // The shifts must mirror those passed to Field in DecodeCatalogue: start sector 0, load 2,
        // length 4, execution 6.
        Set(Info + 6,
            static_cast<std::uint8_t>(Bits(Entry.StartSector, 8) | Bits(Entry.Load, 16) << 2 |
                                      Bits(Entry.Length, 16) << 4 | Bits(Entry.Exec, 16) << 6));
        Set(Info + 7, Low(Entry.StartSector));
    }
    return Block;
}

// The catalogue sectors lie in the side's first track, so they are one run
// of bytes in either layout.
CatalogueBlock CatalogueBlockOf(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side) {
    // Bytes the image is too short to supply stay zero.
    CatalogueBlock Block{};
    const std::uint64_t At = ImageOffset(Layout, Side, 0);
    for (std::size_t i = 0; i < CatalogueBytes && At + i < Image.size(); ++i)
        Block[i] = Image[static_cast<std::size_t>(At + i)];
    return Block;
}

void PlaceCatalogueBlock(std::span<std::uint8_t> Image, ImageLayout Layout, int Side,
                         const CatalogueBlock& Block) {
    // Bytes of the block past the image's end are dropped; the image is not grown here.
    const std::uint64_t At = ImageOffset(Layout, Side, 0);
    for (std::size_t i = 0; i < CatalogueBytes && At + i < Image.size(); ++i)
        Image[static_cast<std::size_t>(At + i)] = Block[i];
}

} // namespace vo::disk
