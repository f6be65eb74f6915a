// Catalogue reader for disc images: two catalogue sectors at the start of
// each side, files stored in whole sectors from their start sector on.
#include "disk/Catalogue.h"
#include "disk/CatalogueCodec.h"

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

constexpr std::size_t EntryBytes = 8;

int SideCount(ImageLayout Layout) {
    return Layout == ImageLayout::DoubleSided ? 2 : 1;
}

bool IsPrintable(std::uint8_t Byte) {
    return Byte >= 32 && Byte <= 126;
}

bool HoldsByte(std::uint64_t ImageSize, ImageLayout Layout, int Side, std::size_t SideOffset) {
    return ImageOffset(Layout, Side, SideOffset) < ImageSize;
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
    auto Problem = [&](int Entry, std::string Text) {
        Cat.Problems.push_back({Side, Entry, std::move(Text)});
    };
    const std::string SideName = "side " + std::to_string(Side);

    DecodedCatalogue Read = DecodeCatalogue(CatalogueBlockOf(Image, Layout, Side), Side);
    Cat.Sides.push_back(Read.Header);
    // The count byte holds entries times 8, so it can name at most 31.
    if (Read.CountByte % EntryBytes != 0)
        Problem(-1, SideName + ": bad entry count byte " + std::to_string(Read.CountByte) +
                        " (not a multiple of 8); reading " + std::to_string(Read.Entries.size()) +
                        " entries");

    const std::size_t First = Cat.Entries.size();
    Cat.Entries.insert(Cat.Entries.end(), Read.Entries.begin(), Read.Entries.end());

    for (std::size_t i = First; i < Cat.Entries.size(); ++i) {
        CatalogueEntry& Entry = Cat.Entries[i];
        const std::string Full = Entry.FullName();
        if (!std::all_of(Full.begin(), Full.end(),
                         [](char c) { return IsPrintable(static_cast<std::uint8_t>(c)); }) ||
            Entry.Name.empty())
            Problem(Entry.Index, SideName + " " + EntryLabel(Entry) +
                                     ": name is empty or holds non-printable characters");
        // Each entry named again after the first that has its name, once.
        for (std::size_t k = First; k < i && !Entry.Name.empty(); ++k) {
            if (!SameName(Cat.Entries[k], Entry.Directory, Entry.Name))
                continue;
            Problem(-1, SideName + ": " + EntryLabel(Cat.Entries[k]) + " and " + EntryLabel(Entry) +
                            " have one name (the filing system does not tell letter case "
                            "apart): neither can be told from the other");
            break;
        }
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

std::uint32_t FreeSectors(const Catalogue& Cat, int Side) {
    if (Side < 0 || static_cast<std::size_t>(Side) >= Cat.Sides.size())
        return 0;
    const std::uint32_t Sectors = Cat.Sides[static_cast<std::size_t>(Side)].DiscSectors;
    std::vector<bool> Used(Sectors, false);
    for (const CatalogueEntry& Entry : Cat.Entries)
        if (Entry.Side == Side)
            for (std::size_t k = 0; k < SectorsUsed(Entry); ++k)
                if (Entry.StartSector + k < Sectors)
                    Used[Entry.StartSector + k] = true;
    std::uint32_t Free = 0;
    for (std::uint32_t k = CatalogueSectors; k < Sectors; ++k)
        if (!Used[k])
            ++Free;
    return Free;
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

bool SameName(const CatalogueEntry& Entry, char Directory, std::string_view Name) {
    return LowerAscii(Entry.Directory) == LowerAscii(Directory) && EqualFolded(Entry.Name, Name);
}

const CatalogueEntry* FindEntry(const Catalogue& Cat, std::string_view Text, int Side) {
    char Directory = '$';
    std::string_view Name = Text;
    const bool HasDirectory = Text.size() >= 2 && Text[1] == '.';
    if (HasDirectory) {
        Directory = Text[0];
        Name = Text.substr(2);
    }
    const auto Find = [&](char Dir, std::string_view Wanted) -> const CatalogueEntry* {
        const CatalogueEntry* First = nullptr;
        for (const CatalogueEntry& Entry : Cat.Entries) {
            if ((Side >= 0 && Entry.Side != Side) || !SameName(Entry, Dir, Wanted))
                continue;
            // Of names told apart by letter case alone (a damaged catalogue),
            // the one written as given.
            if (Entry.Directory == Dir && Entry.Name == Wanted)
                return &Entry;
            if (!First)
                First = &Entry;
        }
        return First;
    };
    if (const CatalogueEntry* Found = Find(Directory, Name))
        return Found;
    // "O.GAME" may also be the name "O.GAME" in the root directory.
    if (HasDirectory && Directory != '$')
        return Find('$', Text);
    return nullptr;
}

namespace {
constexpr std::string_view ForbiddenInNames = "#*:\"";
} // namespace

std::string DiscName::FullName() const {
    return std::string(1, Directory) + "." + Name;
}

std::optional<DiscName> ParseDiscName(std::string_view Text, std::string& Why) {
    DiscName Name;
    std::string_view Base = Text;
    if (Text.size() >= 2 && Text[1] == '.') {
        Name.Directory = Text[0];
        Base = Text.substr(2);
    }
    const auto Refused = [&](std::string Reason) -> std::optional<DiscName> {
        Why.assign(1, '"');
        Why.append(Text);
        Why.append("\": ");
        Why.append(Reason);
        return std::nullopt;
    };
    const auto Allowed = [](char C) {
        return C > ' ' && C < 127 && ForbiddenInNames.find(C) == std::string_view::npos;
    };
    if (Base.empty())
        return Refused("the name is empty");
    if (Base.size() > MaxNameLength)
        return Refused("a disc name holds at most " + std::to_string(MaxNameLength) +
                       " characters after its directory, this one " + std::to_string(Base.size()));
    if (!Allowed(Name.Directory) || Name.Directory == '.')
        return Refused("a directory is one character other than a blank, . # * : or \"");
    if (!std::all_of(Base.begin(), Base.end(), Allowed))
        return Refused("a disc name holds only ASCII characters other than blanks, # * : and \"");
    Name.Name = std::string(Base);
    return Name;
}

std::string KindName(char Directory, std::string_view Name) {
    if (Directory == '$')
        return std::string(Name);
    return std::string(1, Directory) + "." + std::string(Name);
}

} // namespace vo::disk
