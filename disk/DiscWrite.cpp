// Editing one side of a disc image: the side's catalogue is read, the list of
// its files changed, the files laid out in its sectors and the catalogue
// written again.
#include "disk/DiscWrite.h"

#include "common/Text.h"
#include "disk/CatalogueCodec.h"

#include "objects/ObjectFile.h"

#include <algorithm>
#include <vector>

namespace vo::disk {

namespace {

constexpr std::size_t TrackBytes = SectorSize * SectorsPerTrack;
// The largest number 18 bits hold, 262143. It serves both as the limit on a file's length and as
// the mask for load and execution addresses.
constexpr std::uint32_t LongestFile = (1u << 18) - 1;
// The highest start sector an entry can name is therefore 1023.
constexpr std::uint32_t MostSectors = 1024; // start sectors have 10 bits

// Lets RenameFile compare an entry with a parsed name by the same rule as the three-argument
// SameName.
bool SameName(const CatalogueEntry& Entry, const DiscName& Name) {
    return SameName(Entry, Name.Directory, Name.Name);
}

// Rounds up: no bytes take no sector, one byte takes one, and SectorSize + 1 bytes take two. Files
// of no length are left out of the free space reckoning because of the first case.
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
        // Offsets given here count from the start of the side; ImageOffset turns them into a place
        // in the image, so callers needn't know how the sides are laid out.
        const std::uint64_t At = ImageOffset(Layout, Side, SideOffset);
        if (At >= Image.size()) {
            const std::uint64_t Step =
                Layout == ImageLayout::DoubleSided ? 2 * TrackBytes : TrackBytes;
            // Rounds the size up to the end of the step that holds the byte. In a single-sided
            // image, a byte at 3 * TrackBytes + 5 makes the image 4 * TrackBytes long. The new
            // bytes are zero.
            Image.resize(static_cast<std::size_t>((At / Step + 1) * Step), 0);
        }
        Image[static_cast<std::size_t>(At)] = Byte;
    }

  private:
    // A reference to the caller's array, which must outlive this object. Set may resize it, so
    // pointers or iterators into the array do not survive a call.
    VOByteArray& Image;
    ImageLayout Layout;
    int Side;
};

std::string SideName(int Side) {
    return "side " + std::to_string(Side);
}

// Image stays empty in a refusal, so a caller must ask Done() before it uses the bytes.
EditResult Refuse(Refusal Why, std::string Reason) {
    EditResult Result;
    Result.Why = Why;
    Result.Reason = std::move(Reason);
    return Result;
}

// One file of the side as it will be written.
struct Placed {
    CatalogueEntry Entry;
    // The file's own copy of its bytes. Files can be moved over each other's old sectors because
    // the writing takes its data from here and not from the image.
    VOByteArray Data;
};

// The side's catalogue and files, read for an edit; a refusal when the
// image has no such side or the side's catalogue is damaged.
struct SideFiles {
    std::vector<Placed> Files;
    // Kept so that a name can be looked up with FindEntry; FileOf then leads from the entry found
    // to the matching element of Files.
    Catalogue Cat; // the whole image's
    SideCatalogue Header;
    std::uint32_t Sectors = 0; // the side's sector count
    // Left as it is when the reading succeeds, since a fresh EditResult counts as done. Callers
    // test it before they touch Files.
    EditResult Refused;
};

// A refusal for a side the layout has not; -1 (either side) is one.
std::optional<EditResult> CheckSide(ImageLayout Layout, int Side) {
    if (Side == -1)
        return std::nullopt;
    // Numbers below -1 are turned into 2, a side neither layout has, because NoSuchSide is
    // described for sides from 0 up.
    if (const auto Why = NoSuchSide(Layout, Side < 0 ? 2 : Side))
        return Refuse(Refusal::NoSuchSide, *Why);
    return std::nullopt;
}

SideFiles ReadSide(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side) {
    SideFiles Result;
    // Here -1 is no choice of either side but an error: one side must be named, so it too becomes
    // 2 and is refused.
    if (auto Bad = CheckSide(Layout, Side < 0 ? 2 : Side)) {
        Result.Refused = *Bad;
        return Result;
    }
    Result.Cat = ReadCatalogue(Image, Layout);
    const Catalogue& Cat = Result.Cat;
    for (const CatalogueProblem& Problem : Cat.Problems) {
        // Only problems of the side being edited stop the edit; a damaged catalogue on the other
        // side of the disc does not.
        if (Problem.Side == Side) {
            Result.Refused = Refuse(Refusal::Damaged, "the catalogue is damaged (" + Problem.Text +
                                                          "): nothing is written into it");
            return Result;
        }
    }
    // Must come before Sides is indexed below: an image cut short can list fewer sides than its
    // layout has.
    if (static_cast<std::size_t>(Side) >= Cat.Sides.size()) {
        Result.Refused =
            Refuse(Refusal::Damaged, SideName(Side) + ": the image ends before its catalogue: "
                                                      "nothing is written into it");
        return Result;
    }
    Result.Header = Cat.Sides[static_cast<std::size_t>(Side)];
    Result.Sectors = Result.Header.DiscSectors;
    // At least one sector must remain beyond the catalogue. PutFile relies on this when it
    // subtracts CatalogueSectors from the count.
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
        // Compares the first sector after the file with the count. On a side of 800 sectors, a
        // file of three sectors starting at 798 ends at 801 and is refused. A file of no length
        // occupies nothing, so its start sector is not checked here; PutFile limits it when it
        // writes such an entry anew.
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

// The file of Files that Entry (of the whole catalogue) lists.
std::vector<Placed>::iterator FileOf(std::vector<Placed>& Files, const CatalogueEntry* Entry) {
    // Matches by side and index rather than by address, so Entry may come from another reading of
    // the same image, as it does in ChooseFile. A null Entry matches nothing and gives
    // Files.end().
    return std::find_if(Files.begin(), Files.end(), [&](const Placed& P) {
        return Entry && P.Entry.Side == Entry->Side && P.Entry.Index == Entry->Index;
    });
}

// The lowest run of free sectors of at least Needed sectors, among Files
// (sorted by start sector), or nothing.
std::optional<std::uint32_t> FirstFit(const std::vector<Placed>& Files, std::uint32_t Needed,
                                      std::uint32_t SideSectors) {
    // Free is the first sector not yet known to be taken. With files at 2 (three sectors) and 10
    // (four sectors) and five sectors needed, the first file moves Free to 5, and the gap up to 10
    // is just enough, so 5 is returned.
    std::uint32_t Free = CatalogueSectors;
    for (const Placed& File : Files) {
        if (File.Entry.Length == 0)
            continue;
        if (File.Entry.StartSector >= Free + Needed)
            return Free;
        // The maximum keeps Free from stepping back if a file ends before one already passed.
        Free = std::max(Free, File.Entry.StartSector + SectorsOf(File.Entry.Length));
    }
    // No gap between files was large enough, so what remains is the space after the last one, up
    // to the side's own sector count.
    if (Free + Needed <= SideSectors)
        return Free;
    return std::nullopt;
}

std::uint8_t NextCycle(std::uint8_t Cycle) {
    // The filing system counts in binary-coded decimal, 00 to 99.
    const int Low = Cycle & 0x0F;
    const int High = Cycle >> 4;
    // A digit above 9 is not decimal, so the byte is counted on as a plain number: 0x3A becomes
    // 0x3B, and 0xFF wraps to 0.
    if (Low > 9 || High > 9)
        return static_cast<std::uint8_t>(Cycle + 1);
    // 0x39 is read as 39 and becomes 40, stored as 0x40; 0x99 wraps to 0x00.
    const int Next = (High * 10 + Low + 1) % 100;
    return static_cast<std::uint8_t>((Next / 10) << 4 | Next % 10);
}

// Writes the catalogue of the side listing Entries, highest start sector
// first; its cycle number counts the write.
VOByteArray WriteCatalogue(std::span<const std::uint8_t> Original, ImageLayout Layout, int Side,
                           SideCatalogue Header, std::vector<CatalogueEntry> Entries) {
    VOByteArray Image(Original.begin(), Original.end());
    // The sort is stable so that entries with the same start sector keep their order. Such ties
    // are normal: Compact gives a file of no length the same start as the file after it.
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const CatalogueEntry& A, const CatalogueEntry& B) {
                         return A.StartSector > B.StartSector;
                     });
    // Done here, where both ways of writing meet, so one edit counts once however many files it
    // moves. Header is a copy, and the caller's keeps the old number.
    Header.Cycle = NextCycle(Header.Cycle);
    PlaceCatalogueBlock(Image, Layout, Side, EncodeCatalogue(Header, Entries));
    return Image;
}

// Writes the files' data and the catalogue listing them.
VOByteArray WriteSide(std::span<const std::uint8_t> Original, ImageLayout Layout, int Side,
                      const SideCatalogue& Header, const std::vector<Placed>& Files) {
    // Works on a copy, so the caller's image is untouched. WriteCatalogue comes after the data
    // because only SideBytes can grow the image.
    VOByteArray Image(Original.begin(), Original.end());
    SideBytes Bytes(Image, Layout, Side);
    std::vector<CatalogueEntry> Entries;
    for (const Placed& File : Files) {
        const std::size_t Start = static_cast<std::size_t>(File.Entry.StartSector) * SectorSize;
        // Whole sectors are written, with zeros after the file's last byte, so that nothing of
        // what lay there before remains in the sector's tail.
        const std::size_t Room = SectorsOf(File.Entry.Length) * SectorSize;
        for (std::size_t i = 0; i < Room; ++i)
            Bytes.Set(Start + i, i < File.Data.size() ? File.Data[i] : 0);
        Entries.push_back(File.Entry);
    }
    return WriteCatalogue(Image, Layout, Side, Header, std::move(Entries));
}

void SortByStart(std::vector<Placed>& Files) {
    std::stable_sort(Files.begin(), Files.end(), [](const Placed& A, const Placed& B) {
        return A.Entry.StartSector < B.Entry.StartSector;
    });
}

// Moves the files down to follow one another from sector 2, in the order
// they stand on the side. Returns the first sector after them.
std::uint32_t Compact(std::vector<Placed>& Files) {
    // The order must be settled before any start sector is changed. Files at 2 (three sectors) and
    // 10 (four sectors) end up at 2 and 5, and 9 is returned. Only the entries change here; the
    // data follows when WriteSide writes every file at its new start.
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
    // The name is written out and parsed again, so a DiscName filled in by hand meets the same
    // rules as one typed in, such as RenameFile's new name.
    if (!ParseDiscName(Name.FullName(), Why))
        return Refuse(Refusal::BadName, Why);
    return std::nullopt;
}

} // namespace

// The token test comes first, so VariantOf is asked only about kinds that are not token files.
std::uint32_t KitLoadAddress(FileKind Kind) {
    if (IsTokenFile(Kind))
        return TokenFileLoad;
    return LoadBase(VariantOf(Kind));
}

// Refusals all come before WriteSide is called, so none of them leaves a half-made image. The
// steps depend on their order: the old file is taken out of Files first, then room is sought among
// the others, and the new entry is added last.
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
    // The lookup goes through the whole catalogue but is held to this side, so a file of the same
    // name on the other side is not replaced.
    const auto Found = FileOf(Files, FindEntry(Read.Cat, File.Name.FullName(), Side));
    if (Found != Files.end()) {
        // Copied before the erase below, which ends the life of the element Found points to.
        Old = Found->Entry;
        if (Old->Locked && !Force)
            return Refuse(Refusal::Locked,
                          SideName(Side) + ": \"" + Old->FullName() + "\" is locked");
        // With the old file gone from the list, its sectors count as free for FirstFit and for
        // Compact. The limit on entries is tested only for a new name, since a replacement takes
        // over the old one's entry.
        Files.erase(Found);
    } else if (Files.size() >= MaxEntries) {
        return Refuse(Refusal::CatalogueFull,
                      SideName(Side) + " holds " + std::to_string(Files.size()) +
                          " files, the most its catalogue can hold: " + Full + " is not added");
    }

    CatalogueEntry Entry;
    Entry.Side = Side;
    Entry.Directory = Old ? Old->Directory : File.Name.Directory;
    Entry.Name = Old ? Old->Name : File.Name.Name;
    // Masked here as well as in the encoding, so that the entry handed back in the result shows
    // the addresses as the catalogue holds them.
    Entry.Load = File.Load & LongestFile;
    Entry.Exec = File.Exec & LongestFile;
    Entry.Length = static_cast<std::uint32_t>(File.Data.size());
    Entry.Locked = File.Locked;
    const std::uint32_t Needed = SectorsOf(Entry.Length);

    // FirstFit needs this order; it walks the files once and would miss or misjudge gaps in an
    // unsorted list.
    SortByStart(Files);
    // Compares sectors, not bytes: a file that grows within its last sector stays where it is. One
    // that shrinks from five sectors to three also stays, and leaves two free.
    if (Old && Needed <= SectorsOf(Old->Length)) {
        Entry.StartSector = Old->StartSector;
        Result.InPlace = true;
    } else if (const auto Start = FirstFit(Files, Needed, Read.Sectors)) {
        Entry.StartSector = *Start;
        // A file that has outgrown its sectors can still begin at its old start when the sectors
        // after it are free, and that counts as in place too.
        Result.InPlace = Old && *Start == Old->StartSector;
    } else {
        std::uint32_t Used = 0;
        for (const Placed& Other : Files)
            Used += SectorsOf(Other.Entry.Length);
        // The total of all gaps. With 800 sectors, two for the catalogue and 700 used, 98 are
        // free: a file of 98 sectors goes in after the others are moved together, one of 99 is
        // refused.
        const std::uint32_t Free = Read.Sectors - CatalogueSectors - Used;
        if (Needed > Free)
            return Refuse(Refusal::SideFull, SideName(Side) + " is full: " + Full + " needs " +
                                                 std::to_string(Needed) + " sectors, and " +
                                                 std::to_string(Free) + " are free");
        // The sum above has shown that the new file fits between the sector returned and the end
        // of the side.
        Entry.StartSector = Compact(Files);
        Result.Compacted = true;
    }
    // A file of no length still names a sector, which must lie on the side.
    Entry.StartSector = std::min(Entry.StartSector, std::min(Read.Sectors, MostSectors) - 1);

    Files.push_back({Entry, File.Data});
    // Every file is written again, not just the new one, since Compact may have moved any of them.
    Result.Image = WriteSide(Image, Layout, Side, Read.Header, Files);
    Result.Entry = Entry;
    Result.Replaced = Old.has_value();
    return Result;
}

std::optional<std::string> NoSuchSide(ImageLayout Layout, int Side) {
    const int Sides = Layout == ImageLayout::DoubleSided ? 2 : 1;
    // Negative sides are refused as well, so callers that allow -1 have to deal with it before
    // they ask.
    if (Side >= 0 && Side < Sides)
        return std::nullopt;
    return Sides == 1 ? "a single-sided image has only side 0"
                      : "a double-sided image has sides 0 and 1 only";
}

// A side that is given is returned without a check against the layout; PutFile refuses it later if
// there is no such side.
int SideFor(const Catalogue& Cat, const DiscName& Name, int Side) {
    if (Side >= 0)
        return Side;
    const CatalogueEntry* Old = FindEntry(Cat, Name.FullName());
    return Old ? Old->Side : 0;
}

DiscFile FileToSave(const Catalogue& Cat, int Side, const DiscName& Name, VOByteArray Data) {
    DiscFile File;
    File.Name = Name;
    File.Data = std::move(Data);
    // Looks on the given side only, so the addresses of a file with the same name on the other
    // side are not taken over.
    if (const CatalogueEntry* Old = FindEntry(Cat, Name.FullName(), Side)) {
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
    // This reading serves only to pick the side and the entry's addresses. PutFile reads the side
    // again and makes all the checks, so a damaged catalogue is refused there.
    const Catalogue Cat = ReadCatalogue(Image, Layout);
    const int On = SideFor(Cat, Name, Side);
    return PutFile(Image, Layout, On, FileToSave(Cat, On, Name, std::move(Data)), Force);
}

namespace {

// The file Name means on Side (-1: either), read for a change to its entry:
// a refusal when there is none, when its side's catalogue is damaged, or
// when it is locked and Force is not given.
struct Chosen {
    SideFiles Read;
    // Points into Read.Files and means something only when Refused is done. Returning or moving a
    // Chosen keeps it valid, as a moved vector hands over its storage; in a copy it would still
    // point into the original's files.
    std::vector<Placed>::iterator File;
    int Side = 0;
    EditResult Refused;
};

Chosen ChooseFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                  std::string_view Name, bool Force) {
    Chosen Choice;
    // Unlike ReadSide, this lets -1 through, since the name is then looked for on either side.
    if (auto Bad = CheckSide(Layout, Side)) {
        Choice.Refused = *Bad;
        return Choice;
    }
    const Catalogue Cat = ReadCatalogue(Image, Layout);
    const CatalogueEntry* Entry = FindEntry(Cat, Name, Side);
    if (!Entry) {
        Choice.Refused =
            Refuse(Refusal::NotFound, (Side >= 0 ? SideName(Side) + ": no" : std::string("no")) +
                                          " file \"" + std::string(Name) + "\" in the catalogue");
        return Choice;
    }
    // From here on the side is the one the entry was found on, which settles a Side of -1 before
    // ReadSide needs a real number.
    Choice.Side = Entry->Side;
    Choice.Read = ReadSide(Image, Layout, Choice.Side);
    if (!Choice.Read.Refused.Done()) {
        Choice.Refused = Choice.Read.Refused;
        return Choice;
    }
    // Entry belongs to the catalogue read above, not to the one ReadSide made; both come from the
    // same bytes, so side and index agree. A side read without refusal lists all its entries, so
    // the file is found and can be used without a test for the end.
    Choice.File = FileOf(Choice.Read.Files, Entry);
    if (Choice.File->Entry.Locked && !Force)
        Choice.Refused =
            Refuse(Refusal::Locked,
                   SideName(Choice.Side) + ": \"" + Choice.File->Entry.FullName() + "\" is locked");
    return Choice;
}

std::vector<CatalogueEntry> EntriesOf(const std::vector<Placed>& Files) {
    std::vector<CatalogueEntry> Entries;
    for (const Placed& File : Files)
        Entries.push_back(File.Entry);
    return Entries;
}

// The edit done: the side's catalogue written again listing Choice's files;
// Entry is the entry the edit names.
EditResult Rewritten(std::span<const std::uint8_t> Image, ImageLayout Layout, const Chosen& Choice,
                     CatalogueEntry Entry) {
    EditResult Result;
    Result.Entry = std::move(Entry);
    Result.Image = WriteCatalogue(Image, Layout, Choice.Side, Choice.Read.Header,
                                  EntriesOf(Choice.Read.Files));
    return Result;
}

} // namespace

EditResult DeleteFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                      std::string_view Name, bool Force) {
    Chosen Choice = ChooseFile(Image, Layout, Side, Name, Force);
    if (!Choice.Refused.Done())
        return Choice.Refused;
    // Copied first, because the erase destroys the element, and the result has to show the entry
    // as it was. Choice.File must not be used after the erase.
    const CatalogueEntry Removed = Choice.File->Entry;
    Choice.Read.Files.erase(Choice.File);
    return Rewritten(Image, Layout, Choice, Removed);
}

EditResult RenameFile(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                      std::string_view Name, std::string_view NewName, bool Force) {
    // The new name is judged before the file is looked for, so a bad one is reported even when
    // there is no such file.
    std::string Why;
    const auto New = ParseDiscName(NewName, Why);
    if (!New)
        return Refuse(Refusal::BadName, Why);
    Chosen Choice = ChooseFile(Image, Layout, Side, Name, Force);
    if (!Choice.Refused.Done())
        return Choice.Refused;
    // Another file of the new name: renaming would make the name mean two.
    for (const Placed& Other : Choice.Read.Files)
        if (&Other != &*Choice.File && SameName(Other.Entry, *New))
            return Refuse(Refusal::Exists, SideName(Choice.Side) + ": \"" + Other.Entry.FullName() +
                                               "\" is there already");
    // Changes the element inside Choice.Read.Files, which is where Rewritten collects the entries.
    // Load, length and start sector stay, so the entry still leads to the same data.
    Choice.File->Entry.Directory = New->Directory;
    Choice.File->Entry.Name = New->Name;
    return Rewritten(Image, Layout, Choice, Choice.File->Entry);
}

EditResult SetLocked(std::span<const std::uint8_t> Image, ImageLayout Layout, int Side,
                     std::string_view Name, bool Locked) {
    // Force is given as true because a locked file must be reachable to be unlocked.
    Chosen Choice = ChooseFile(Image, Layout, Side, Name, true);
    if (!Choice.Refused.Done())
        return Choice.Refused;
    // Nothing is to change, so the bytes are handed back as they came and the cycle number does
    // not count a write.
    if (Choice.File->Entry.Locked == Locked) {
        EditResult Unchanged;
        Unchanged.Entry = Choice.File->Entry;
        Unchanged.Image.assign(Image.begin(), Image.end());
        return Unchanged;
    }
    Choice.File->Entry.Locked = Locked;
    return Rewritten(Image, Layout, Choice, Choice.File->Entry);
}

EditResult BlankImage(ImageLayout Layout, std::string_view Title, int BootOption, int Tracks) {
    // The quote is left out along with control characters and everything beyond ASCII.
    const auto Printable = [](char C) { return C >= ' ' && C <= '~' && C != '"'; };
    if (Title.size() > TitleLength || !std::all_of(Title.begin(), Title.end(), Printable))
        return Refuse(Refusal::BadValue, "a disc title holds at most " +
                                             std::to_string(TitleLength) +
                                             " ASCII characters from blank to ~, other than \"");
    if (BootOption < 0 || BootOption > 3)
        return Refuse(Refusal::BadValue,
                      "the boot option is 0, 1, 2 or 3, not " + std::to_string(BootOption));
    if (Tracks != 40 && Tracks != 80)
        return Refuse(Refusal::BadValue,
                      "a disc has 40 or 80 tracks a side, not " + std::to_string(Tracks));
    const int Sides = Layout == ImageLayout::DoubleSided ? 2 : 1;
    EditResult Result;
    // The full size is set at once, so the catalogue of either side lies inside the image when
    // PlaceCatalogueBlock, which cannot grow it, copies it in.
    Result.Image.assign(static_cast<std::size_t>(Tracks * Sides) * TrackBytes, 0);
    SideCatalogue Header;
    Header.Title = std::string(Title);
    Header.BootOption = static_cast<std::uint8_t>(BootOption);
    // The count is for one side, not for the whole disc: both sides of a double-sided image get
    // the same header with the same number.
    Header.DiscSectors = static_cast<std::uint32_t>(Tracks) * SectorsPerTrack;
    for (int Side = 0; Side < Sides; ++Side)
        PlaceCatalogueBlock(Result.Image, Layout, Side, EncodeCatalogue(Header, {}));
    return Result;
}

} // namespace vo::disk
