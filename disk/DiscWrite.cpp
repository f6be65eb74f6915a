// Editing one side of a disc image: the side's catalogue is read, the list of
// its files changed, the files laid out in its sectors and the catalogue
// written again.
#include "disk/DiscWrite.h"

#include "common/Text.h"

#include "objects/ObjectFile.h"

#include <algorithm>
#include <vector>

namespace vo::disk {

namespace {

constexpr std::uint32_t CatalogueSectors = 2;
constexpr std::size_t EntryBytes = 8;
constexpr std::size_t TrackBytes = SectorSize * SectorsPerTrack;
constexpr std::uint32_t LongestFile = (1u << 18) - 1;
constexpr std::uint32_t MostSectors = 1024; // start sectors have 10 bits
constexpr std::string_view ForbiddenInNames = "#*:\"";

// The filing system tells names apart without regard to letter case.
bool SameName(const CatalogueEntry& Entry, const DiscName& Name) {
    return LowerAscii(Entry.Directory) == LowerAscii(Name.Directory) &&
           EqualFolded(Entry.Name, Name.Name);
}

std::uint32_t SectorsOf(std::uint32_t Length) {
    return static_cast<std::uint32_t>((Length + SectorSize - 1) / SectorSize);
}

// The side's own sectors, read from and written into the image.
class SideBytes {
  public:
    SideBytes(VOByteArray& Bytes, ImageLayout Of, int SideNumber)
        : Image(Bytes), Layout(Of), Side(SideNumber) {}

    std::uint8_t Get(std::size_t SideOffset) const {
        const std::uint64_t At = ImageOffset(Layout, Side, SideOffset);
        return At < Image.size() ? Image[static_cast<std::size_t>(At)] : 0;
    }
    // The image grows by whole tracks (of both sides in a .dsd) to hold the byte.
    void Set(std::size_t SideOffset, std::uint8_t Byte) {
        const std::uint64_t At = ImageOffset(Layout, Side, SideOffset);
        if (At >= Image.size()) {
            const std::uint64_t Step =
                Layout == ImageLayout::DoubleSided ? 2 * TrackBytes : TrackBytes;
            Image.resize(static_cast<std::size_t>((At / Step + 1) * Step), 0);
        }
        Image[static_cast<std::size_t>(At)] = Byte;
    }

  private:
    VOByteArray& Image;
    ImageLayout Layout;
    int Side;
};

std::string SideName(int Side) {
    return "side " + std::to_string(Side);
}

EditResult Refuse(Refusal Why, std::string Reason) {
    EditResult Result;
    Result.Why = Why;
    Result.Reason = std::move(Reason);
    return Result;
}

// One file of the side as it will be written.
struct Placed {
    CatalogueEntry Entry;
    VOByteArray Data;
};

// The side's catalogue and files, read for an edit; a refusal when the
// image has no such side or the side's catalogue is damaged.
struct SideFiles {
    std::vector<Placed> Files;
    std::uint32_t Sectors = 0; // the side's sector count
    EditResult Refused;
};

SideFiles ReadSide(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side) {
    SideFiles Result;
    const int Sides = Layout == ImageLayout::DoubleSided ? 2 : 1;
    if (Side < 0 || Side >= Sides) {
        Result.Refused =
            Refuse(Refusal::NoSuchSide, Sides == 1 ? "a single-sided image has only side 0"
                                                   : "a double-sided image has sides 0 and 1 only");
        return Result;
    }
    const Catalogue Cat = ReadCatalogue(Image, Layout);
    for (const CatalogueProblem& Problem : Cat.Problems) {
        if (Problem.Side == Side) {
            Result.Refused = Refuse(Refusal::Damaged, "the catalogue is damaged (" + Problem.Text +
                                                          "): nothing is written into it");
            return Result;
        }
    }
    if (static_cast<std::size_t>(Side) >= Cat.Sides.size()) {
        Result.Refused =
            Refuse(Refusal::Damaged, SideName(Side) + ": the image ends before its catalogue: "
                                                      "nothing is written into it");
        return Result;
    }
    Result.Sectors = Cat.Sides[static_cast<std::size_t>(Side)].DiscSectors;
    if (Result.Sectors <= CatalogueSectors) {
        Result.Refused = Refuse(Refusal::Damaged, SideName(Side) + ": the catalogue gives " +
                                                      std::to_string(Result.Sectors) +
                                                      " sectors, too few for any file: nothing "
                                                      "is written into it");
        return Result;
    }
    for (const CatalogueEntry& Entry : Cat.Entries) {
        if (Entry.Side != Side)
            continue;
        if (Entry.Length > 0 && Entry.StartSector + SectorsOf(Entry.Length) > Result.Sectors) {
            Result.Refused =
                Refuse(Refusal::Damaged,
                       SideName(Side) + ": \"" + Entry.FullName() + "\" lies past the side's " +
                           std::to_string(Result.Sectors) + " sectors: nothing is written into it");
            return Result;
        }
        Result.Files.push_back({Entry, ReadEntryData(Image, Layout, Entry)});
    }
    return Result;
}

// The lowest run of free sectors of at least Needed sectors, among Files
// (sorted by start sector), or nothing.
std::optional<std::uint32_t> FirstFit(const std::vector<Placed>& Files, std::uint32_t Needed,
                                      std::uint32_t SideSectors) {
    std::uint32_t Free = CatalogueSectors;
    for (const Placed& File : Files) {
        if (File.Entry.Length == 0)
            continue;
        if (File.Entry.StartSector >= Free + Needed)
            return Free;
        Free = std::max(Free, File.Entry.StartSector + SectorsOf(File.Entry.Length));
    }
    if (Free + Needed <= SideSectors)
        return Free;
    return std::nullopt;
}

std::uint8_t NextCycle(std::uint8_t Cycle) {
    // The filing system counts in binary-coded decimal, 00 to 99.
    const int Low = Cycle & 0x0F;
    const int High = Cycle >> 4;
    if (Low > 9 || High > 9)
        return static_cast<std::uint8_t>(Cycle + 1);
    const int Next = (High * 10 + Low + 1) % 100;
    return static_cast<std::uint8_t>((Next / 10) << 4 | Next % 10);
}

// Writes the files' data and the catalogue listing them, highest start
// sector first.
VOByteArray WriteSide(std::span<const std::uint8_t> Original, ImageLayout Layout, int Side,
                      std::vector<Placed> Files) {
    VOByteArray Image(Original.begin(), Original.end());
    SideBytes Bytes(Image, Layout, Side);
    for (const Placed& File : Files) {
        const std::size_t Start = static_cast<std::size_t>(File.Entry.StartSector) * SectorSize;
        const std::size_t Room = SectorsOf(File.Entry.Length) * SectorSize;
        for (std::size_t i = 0; i < Room; ++i)
            Bytes.Set(Start + i, i < File.Data.size() ? File.Data[i] : 0);
    }
    std::stable_sort(Files.begin(), Files.end(), [](const Placed& A, const Placed& B) {
        return A.Entry.StartSector > B.Entry.StartSector;
    });
    for (std::size_t i = 0; i < MaxEntries; ++i) {
        const std::size_t Names = EntryBytes * (i + 1);
        const std::size_t Info = SectorSize + EntryBytes * (i + 1);
        if (i >= Files.size()) {
            for (std::size_t k = 0; k < EntryBytes; ++k) {
                Bytes.Set(Names + k, 0);
                Bytes.Set(Info + k, 0);
            }
            continue;
        }
        const CatalogueEntry& Entry = Files[i].Entry;
        for (std::size_t k = 0; k < MaxNameLength; ++k)
            Bytes.Set(Names + k,
                      static_cast<std::uint8_t>(k < Entry.Name.size() ? Entry.Name[k] : ' '));
        Bytes.Set(Names + 7,
                  static_cast<std::uint8_t>((Entry.Directory & 0x7F) | (Entry.Locked ? 0x80 : 0)));
        const auto Low = [](std::uint32_t Value) { return static_cast<std::uint8_t>(Value); };
        Bytes.Set(Info + 0, Low(Entry.Load));
        Bytes.Set(Info + 1, Low(Entry.Load >> 8));
        Bytes.Set(Info + 2, Low(Entry.Exec));
        Bytes.Set(Info + 3, Low(Entry.Exec >> 8));
        Bytes.Set(Info + 4, Low(Entry.Length));
        Bytes.Set(Info + 5, Low(Entry.Length >> 8));
        Bytes.Set(Info + 6, Low((Entry.StartSector >> 8 & 3) | (Entry.Load >> 16 & 3) << 2 |
                                (Entry.Length >> 16 & 3) << 4 | (Entry.Exec >> 16 & 3) << 6));
        Bytes.Set(Info + 7, Low(Entry.StartSector));
    }
    Bytes.Set(SectorSize + 4, NextCycle(Bytes.Get(SectorSize + 4)));
    Bytes.Set(SectorSize + 5, static_cast<std::uint8_t>(Files.size() * EntryBytes));
    return Image;
}

void SortByStart(std::vector<Placed>& Files) {
    std::stable_sort(Files.begin(), Files.end(), [](const Placed& A, const Placed& B) {
        return A.Entry.StartSector < B.Entry.StartSector;
    });
}

// Moves the files down to follow one another from sector 2, in the order
// they stand on the side. Returns the first sector after them.
std::uint32_t Compact(std::vector<Placed>& Files) {
    SortByStart(Files);
    std::uint32_t Next = CatalogueSectors;
    for (Placed& File : Files) {
        File.Entry.StartSector = Next;
        Next += SectorsOf(File.Entry.Length);
    }
    return Next;
}

std::optional<EditResult> CheckName(const DiscName& Name) {
    std::string Why;
    if (!ParseDiscName(Name.FullName(), Why))
        return Refuse(Refusal::BadName, Why);
    return std::nullopt;
}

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

const CatalogueEntry* FindFile(const Catalogue& Cat, const DiscName& Name, int Side) {
    for (const CatalogueEntry& Entry : Cat.Entries)
        if ((Side < 0 || Entry.Side == Side) && SameName(Entry, Name))
            return &Entry;
    return nullptr;
}

std::uint32_t KitLoadAddress(FileKind Kind) {
    if (IsTokenFile(Kind))
        return TokenFileLoad;
    return LoadBase(VariantNumber(VariantOf(Kind)));
}

EditResult PutFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                   const DiscFile& File, bool Force) {
    if (auto Bad = CheckName(File.Name))
        return *Bad;
    std::string Full(1, '"');
    Full += File.Name.FullName();
    Full += '"';
    if (File.Data.size() > LongestFile)
        return Refuse(Refusal::TooLong, Full + " is " + std::to_string(File.Data.size()) +
                                            " bytes long; a disc file holds at most " +
                                            std::to_string(LongestFile));
    SideFiles Read = ReadSide(Image, Layout, Side);
    if (!Read.Refused.Done())
        return Read.Refused;
    std::vector<Placed>& Files = Read.Files;

    EditResult Result;
    std::optional<CatalogueEntry> Old;
    const auto Found = std::find_if(Files.begin(), Files.end(),
                                    [&](const Placed& P) { return SameName(P.Entry, File.Name); });
    if (Found != Files.end()) {
        Old = Found->Entry;
        if (Old->Locked && !Force)
            return Refuse(Refusal::Locked,
                          SideName(Side) + ": \"" + Old->FullName() + "\" is locked");
        Files.erase(Found);
    } else if (Files.size() >= MaxEntries) {
        return Refuse(Refusal::CatalogueFull,
                      SideName(Side) + " holds " + std::to_string(Files.size()) +
                          " files, the most its catalogue can hold: " + Full + " is not added");
    }

    CatalogueEntry Entry;
    Entry.Side = Side;
    Entry.Directory = File.Name.Directory;
    Entry.Name = File.Name.Name;
    Entry.Load = File.Load & LongestFile;
    Entry.Exec = File.Exec & LongestFile;
    Entry.Length = static_cast<std::uint32_t>(File.Data.size());
    Entry.Locked = File.Locked;
    const std::uint32_t Needed = SectorsOf(Entry.Length);

    SortByStart(Files);
    if (Old && Needed <= SectorsOf(Old->Length)) {
        Entry.StartSector = Old->StartSector;
        Result.InPlace = true;
    } else if (const auto Start = FirstFit(Files, Needed, Read.Sectors)) {
        Entry.StartSector = *Start;
        Result.InPlace = Old && *Start == Old->StartSector;
    } else {
        std::uint32_t Used = 0;
        for (const Placed& Other : Files)
            Used += SectorsOf(Other.Entry.Length);
        const std::uint32_t Free = Read.Sectors - CatalogueSectors - Used;
        if (Needed > Free)
            return Refuse(Refusal::SideFull, SideName(Side) + " is full: " + Full + " needs " +
                                                 std::to_string(Needed) + " sectors, and " +
                                                 std::to_string(Free) + " are free");
        Entry.StartSector = Compact(Files);
        Result.Compacted = true;
    }
    // A file of no length still names a sector, which must lie on the side.
    Entry.StartSector = std::min(Entry.StartSector, std::min(Read.Sectors, MostSectors) - 1);

    Files.push_back({Entry, File.Data});
    Result.Image = WriteSide(Image, Layout, Side, std::move(Files));
    Result.Entry = Entry;
    Result.Replaced = Old.has_value();
    return Result;
}

int SideFor(const Catalogue& Cat, const DiscName& Name, int Side) {
    if (Side >= 0)
        return Side;
    const CatalogueEntry* Old = FindFile(Cat, Name);
    return Old ? Old->Side : 0;
}

DiscFile FileToSave(const Catalogue& Cat, int Side, const DiscName& Name, VOByteArray Data) {
    DiscFile File;
    File.Name = Name;
    File.Data = std::move(Data);
    if (const CatalogueEntry* Old = FindFile(Cat, Name, Side)) {
        File.Load = Old->Load;
        File.Exec = Old->Exec;
        File.Locked = Old->Locked;
        return File;
    }
    const auto Kind = KindFromFileName(KindName(Name.Directory, Name.Name));
    File.Load = Kind ? KitLoadAddress(*Kind) : 0;
    File.Exec = File.Load;
    return File;
}

EditResult SaveFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                    const DiscName& Name, VOByteArray Data, bool Force) {
    const Catalogue Cat = ReadCatalogue(Image, Layout);
    const int On = SideFor(Cat, Name, Side);
    return PutFile(Image, Layout, On, FileToSave(Cat, On, Name, std::move(Data)), Force);
}

EditResult DeleteFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                      std::string_view Name, bool Force) {
    std::string Why;
    const auto Parsed = ParseDiscName(Name, Why);
    if (!Parsed)
        return Refuse(Refusal::BadName, Why);
    SideFiles Read = ReadSide(Image, Layout, Side);
    if (!Read.Refused.Done())
        return Read.Refused;
    std::vector<Placed>& Files = Read.Files;
    const auto Found = std::find_if(Files.begin(), Files.end(),
                                    [&](const Placed& P) { return SameName(P.Entry, *Parsed); });
    if (Found == Files.end())
        return Refuse(Refusal::NotFound,
                      SideName(Side) + ": no file \"" + Parsed->FullName() + "\" in the catalogue");
    if (Found->Entry.Locked && !Force)
        return Refuse(Refusal::Locked,
                      SideName(Side) + ": \"" + Found->Entry.FullName() + "\" is locked");
    EditResult Result;
    Result.Entry = Found->Entry;
    Files.erase(Found);
    Result.Image = WriteSide(Image, Layout, Side, std::move(Files));
    return Result;
}

} // namespace vo::disk
