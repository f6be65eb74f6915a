// Catalogue reader for disc images: two catalogue sectors at the start of
// each side, files stored in whole sectors from their start sector on.
#include "disk/Catalogue.h"

#include "common/Text.h"

#include <algorithm>
#include <cstdio>

namespace vo::disk {

std::uint64_t ImageOffset(ImageLayout Layout, int Side, std::uint64_t SideOffset) {
    if (Layout == ImageLayout::SingleSided)
        return SideOffset;
    const std::uint64_t TrackBytes = SectorSize * SectorsPerTrack;
    const std::uint64_t Track = SideOffset / TrackBytes;
    return (Track * 2 + static_cast<std::uint64_t>(Side)) * TrackBytes + SideOffset % TrackBytes;
}

namespace {

constexpr std::size_t NameBytes = 7;
constexpr std::size_t EntryBytes = 8;
constexpr std::size_t CatalogueSectors = 2;

int SideCount(ImageLayout Layout) {
    return Layout == ImageLayout::DoubleSided ? 2 : 1;
}

bool IsPrintable(std::uint8_t Byte) {
    return Byte >= 32 && Byte <= 126;
}

std::uint8_t ByteAt(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                    std::size_t SideOffset) {
    const std::uint64_t At = ImageOffset(Layout, Side, SideOffset);
    return At < Image.size() ? Image[static_cast<std::size_t>(At)] : 0;
}

bool HoldsByte(std::uint64_t ImageSize, ImageLayout Layout, int Side, std::size_t SideOffset) {
    return ImageOffset(Layout, Side, SideOffset) < ImageSize;
}

// Text without trailing spaces or zero bytes.
std::string TrimPadding(std::string Text) {
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\0'))
        Text.pop_back();
    return Text;
}

// Shows a name for a message: non-printable bytes as \xNN.
std::string Printable(std::string_view Text) {
    std::string Shown;
    for (const char c : Text) {
        const auto Byte = static_cast<std::uint8_t>(c);
        if (IsPrintable(Byte) && c != '"' && c != '\\') {
            Shown += c;
        } else {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\x%02X", Byte);
            Shown += Escape;
        }
    }
    return Shown;
}

std::string EntryLabel(const CatalogueEntry& Entry) {
    return "entry " + std::to_string(Entry.Index) + " \"" + Printable(Entry.FullName()) + "\"";
}

std::size_t SectorsUsed(const CatalogueEntry& Entry) {
    return (Entry.Length + SectorSize - 1) / SectorSize;
}

void ReadSide(std::span<const std::uint8_t> Image, ImageLayout Layout, std::uint64_t ImageSize,
              int Side, Catalogue& Cat) {
    auto Byte = [&](std::size_t SideOffset) { return ByteAt(Image, Layout, Side, SideOffset); };
    auto Problem = [&](int Entry, std::string Text) {
        Cat.Problems.push_back({Side, Entry, std::move(Text)});
    };
    const std::string SideName = "side " + std::to_string(Side);

    SideCatalogue Header;
    std::string Title;
    for (std::size_t i = 0; i < 8; ++i)
        Title += static_cast<char>(Byte(i));
    for (std::size_t i = 0; i < 4; ++i)
        Title += static_cast<char>(Byte(SectorSize + i));
    Header.Title = TrimPadding(Title);
    Header.Cycle = Byte(SectorSize + 4);
    const std::uint8_t Options = Byte(SectorSize + 6);
    Header.BootOption = (Options >> 4) & 3;
    Header.DiscSectors = static_cast<std::uint32_t>(Options & 3) << 8 | Byte(SectorSize + 7);
    Cat.Sides.push_back(Header);

    // The count byte holds entries times 8, so it can name at most 31.
    const std::uint8_t CountByte = Byte(SectorSize + 5);
    const std::size_t Count = CountByte / EntryBytes;
    if (CountByte % EntryBytes != 0)
        Problem(-1, SideName + ": bad entry count byte " + std::to_string(CountByte) +
                        " (not a multiple of 8); reading " + std::to_string(Count) + " entries");

    const std::size_t First = Cat.Entries.size();
    for (std::size_t i = 0; i < Count; ++i) {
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
        // Two bytes, low first, and two more bits of the high byte.
        const auto Field = [&](std::size_t At, unsigned Shift) {
            return std::uint32_t{Byte(Info + At)} | std::uint32_t{Byte(Info + At + 1)} << 8 |
                   (High >> Shift & 3) << 16;
        };
        Entry.Load = Field(0, 2);
        Entry.Exec = Field(2, 6);
        Entry.Length = Field(4, 4);
        Entry.StartSector = static_cast<std::uint32_t>(High & 3) << 8 | Byte(Info + 7);
        Cat.Entries.push_back(Entry);
    }

    for (std::size_t i = First; i < Cat.Entries.size(); ++i) {
        CatalogueEntry& Entry = Cat.Entries[i];
        const std::string Full = Entry.FullName();
        if (!std::all_of(Full.begin(), Full.end(),
                         [](char c) { return IsPrintable(static_cast<std::uint8_t>(c)); }) ||
            Entry.Name.empty())
            Problem(Entry.Index, SideName + " " + EntryLabel(Entry) +
                                     ": name is empty or holds non-printable characters");
        if (Entry.Length == 0)
            continue;
        const std::size_t Start = Entry.StartSector;
        const std::size_t End = Start + SectorsUsed(Entry);
        const std::size_t LastByte = Start * SectorSize + Entry.Length - 1;
        const bool PastEnd = !HoldsByte(ImageSize, Layout, Side, LastByte);
        Entry.OutsideImage = Start < CatalogueSectors || PastEnd;
        if (Start < CatalogueSectors)
            Problem(Entry.Index, SideName + " " + EntryLabel(Entry) + ": starts at sector " +
                                     std::to_string(Start) + ", inside the catalogue");
        if (PastEnd)
            Problem(Entry.Index, SideName + " " + EntryLabel(Entry) + ": data (sectors " +
                                     std::to_string(Start) + " to " + std::to_string(End - 1) +
                                     ") runs past the image end");
        for (std::size_t k = First; k < i; ++k) {
            const CatalogueEntry& Other = Cat.Entries[k];
            if (Other.Length == 0)
                continue;
            const std::size_t OtherEnd = Other.StartSector + SectorsUsed(Other);
            if (Start < OtherEnd && Other.StartSector < End)
                Problem(Entry.Index,
                        SideName + " " + EntryLabel(Entry) + ": overlaps " + EntryLabel(Other));
        }
    }
}

} // namespace

std::string CatalogueEntry::FullName() const {
    return std::string(1, Directory) + "." + Name;
}

Catalogue ReadCatalogue(std::span<const std::uint8_t> Image, ImageLayout Layout) {
    return ReadCatalogue(Image, Layout, Image.size());
}

Catalogue ReadCatalogue(std::span<const std::uint8_t> Start, ImageLayout Layout,
                        std::uint64_t ImageSize) {
    // Only what both the image and Start hold is read.
    const std::span<const std::uint8_t> Image =
        Start.first(static_cast<std::size_t>(std::min<std::uint64_t>(Start.size(), ImageSize)));
    Catalogue Cat;
    for (int Side = 0; Side < SideCount(Layout); ++Side) {
        if (!HoldsByte(ImageSize, Layout, Side, CatalogueSectors * SectorSize - 1)) {
            Cat.Problems.push_back({Side, -1,
                                    "side " + std::to_string(Side) +
                                        ": the image ends before the catalogue's two sectors"});
            break;
        }
        ReadSide(Image, Layout, ImageSize, Side, Cat);
    }
    return Cat;
}

std::vector<ImagePart> CatalogueParts(ImageLayout Layout) {
    std::vector<ImagePart> Parts;
    for (int Side = 0; Side < SideCount(Layout); ++Side)
        Parts.push_back({ImageOffset(Layout, Side, 0), CatalogueSectors * SectorSize});
    return Parts;
}

std::uint64_t ReachableSize(ImageLayout Layout) {
    constexpr std::size_t LastSector = 1023;
    constexpr std::size_t LongestFile = (1u << 18) - 1;
    constexpr std::size_t LastByte = LastSector * SectorSize + LongestFile - 1;
    return ImageOffset(Layout, SideCount(Layout) - 1, LastByte) + 1;
}

VOByteArray ReadEntryData(std::span<const std::uint8_t> Image, ImageLayout Layout,
                          const CatalogueEntry& Entry) {
    VOByteArray Data;
    const std::size_t Start = static_cast<std::size_t>(Entry.StartSector) * SectorSize;
    // Whole sectors at a time: within a sector the image bytes are contiguous.
    std::size_t Done = 0;
    while (Done < Entry.Length) {
        const std::size_t SideOffset = Start + Done;
        const std::uint64_t Offset = ImageOffset(Layout, Entry.Side, SideOffset);
        if (Offset >= Image.size())
            break;
        const auto At = static_cast<std::size_t>(Offset);
        const std::size_t InSector = SectorSize - SideOffset % SectorSize;
        const std::size_t Take = std::min({InSector, Entry.Length - Done, Image.size() - At});
        Data.insert(Data.end(), Image.begin() + static_cast<std::ptrdiff_t>(At),
                    Image.begin() + static_cast<std::ptrdiff_t>(At + Take));
        Done += Take;
        if (Take < InSector && Done < Entry.Length)
            break; // the image ended inside this sector
    }
    return Data;
}

const CatalogueEntry* FindEntry(const Catalogue& Cat, std::string_view Name, int Side) {
    char Directory = '$';
    std::string_view Base = Name;
    if (Name.size() >= 2 && Name[1] == '.') {
        Directory = Name[0];
        Base = Name.substr(2);
    }
    auto Find = [&](char Dir, std::string_view Wanted, bool ExactCase) -> const CatalogueEntry* {
        for (const CatalogueEntry& Entry : Cat.Entries) {
            if (Side >= 0 && Entry.Side != Side)
                continue;
            const bool Same = ExactCase ? Entry.Directory == Dir && Entry.Name == Wanted
                                        : LowerAscii(Entry.Directory) == LowerAscii(Dir) &&
                                              EqualFolded(Entry.Name, Wanted);
            if (Same)
                return &Entry;
        }
        return nullptr;
    };
    for (const bool ExactCase : {true, false}) {
        if (const CatalogueEntry* Found = Find(Directory, Base, ExactCase))
            return Found;
        // "O.GAME" may also be the name "O.GAME" in the root directory.
        if (Directory != '$')
            if (const CatalogueEntry* Found = Find('$', Name, ExactCase))
                return Found;
    }
    return nullptr;
}

std::string KindName(char Directory, std::string_view Name) {
    if (Directory == '$')
        return std::string(Name);
    return std::string(1, Directory) + "." + std::string(Name);
}

} // namespace vo::disk
