// Any bytes as a disc image of either layout: the catalogue is read, every
// entry's data is read out, and every entry is found again by name. Reading
// only the catalogue sectors gives the same catalogue. A file written into
// the image, or an entry deleted, gives an image whose side reads without a
// problem, in the order the filing system keeps, with the file's bytes; so
// does one renamed, locked or unlocked. The catalogue sectors written again
// read back as they were read; an MMB index reads whatever its bytes.
#include "disk/Catalogue.h"
#include "disk/CatalogueCodec.h"
#include "disk/DiscWrite.h"
#include "disk/InfFile.h"
#include "disk/Mmb.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

// The entries and the problems must match in order as well as in content, and the four-iterator
// std::equal gives false when the counts differ. Of the sides only the number is compared.
bool SameEntries(const vo::disk::Catalogue& A, const vo::disk::Catalogue& B) {
    const auto Same = [](const vo::disk::CatalogueEntry& X, const vo::disk::CatalogueEntry& Y) {
        return X.Side == Y.Side && X.Index == Y.Index && X.FullName() == Y.FullName() &&
               X.Load == Y.Load && X.Exec == Y.Exec && X.Length == Y.Length &&
               X.StartSector == Y.StartSector && X.Locked == Y.Locked;
    };
    const auto SameProblem = [](const vo::disk::CatalogueProblem& X,
                                const vo::disk::CatalogueProblem& Y) {
        return X.Side == Y.Side && X.Entry == Y.Entry && X.Text == Y.Text;
    };
    return std::equal(A.Entries.begin(), A.Entries.end(), B.Entries.begin(), B.Entries.end(),
                      Same) &&
           std::equal(A.Problems.begin(), A.Problems.end(), B.Problems.begin(), B.Problems.end(),
                      SameProblem) &&
           A.Sides.size() == B.Sides.size();
}

// The edited side of an image that an edit gave reads well formed.
void CheckEdited(const vo::VOByteArray& Image, vo::disk::ImageLayout Layout, int Side) {
    // The catalogue is read afresh from the edited bytes, so what is judged is the image itself
    // and not what the edit reported about it.
    const vo::disk::Catalogue Cat = vo::disk::ReadCatalogue(Image, Layout);
    for (const vo::disk::CatalogueProblem& Problem : Cat.Problems)
        if (Problem.Side == Side)
            __builtin_trap();
    // Start sectors may not rise from one entry to the next, and the first may be at most 1024.
    // Starts of 40, 12, 12 pass, since equal neighbours are allowed; 12 followed by 40 traps.
    std::uint32_t Last = 1u << 10;
    for (const vo::disk::CatalogueEntry& Entry : Cat.Entries) {
        if (Entry.Side != Side)
            continue;
        if (Entry.StartSector > Last)
            __builtin_trap();
        Last = Entry.StartSector;
        // The length is rounded up to whole sectors of 256 bytes: 257 bytes take (257 + 255) / 256
        // = 2, so on a side of 800 sectors such a file may start at 798 at the latest. An empty
        // file takes no sector and is exempt.
        if (Entry.Length > 0 && Entry.StartSector + (Entry.Length + 255) / 256 >
                                    Cat.Sides.at(static_cast<std::size_t>(Side)).DiscSectors)
            __builtin_trap();
    }
}

// Each edit starts from the same Image, not from the result of the one before, so no edit depends
// on another. An edit that isn't Done is passed over, not counted as a failure.
void Edit(std::span<const std::uint8_t> Image, vo::disk::ImageLayout Layout,
          const vo::disk::Catalogue& Cat) {
    // The low bit of the last byte picks the side, so the input steers it. back() must not be
    // called on an empty span, hence the test.
    const int Side = Image.empty() ? 0 : Image.back() & 1;
    vo::disk::DiscFile File;
    File.Name = {'T', "FUZZ"};
    File.Load = 0x1900;
    File.Exec = 0x1900;
    // The second half of the image serves as the file's contents: 5 bytes give the 3 from offset 2
    // on. The cap of 4096 keeps the file to 16 sectors.
    File.Data.assign(Image.begin() + static_cast<std::ptrdiff_t>(Image.size() / 2), Image.end());
    if (File.Data.size() > 4096)
        File.Data.resize(4096);
    const vo::disk::EditResult Put = vo::disk::PutFile(Image, Layout, Side, File, true);
    if (Put.Done()) {
        CheckEdited(Put.Image, Layout, Side);
        const vo::disk::Catalogue After = vo::disk::ReadCatalogue(Put.Image, Layout);
        const vo::disk::CatalogueEntry* Entry =
            vo::disk::FindEntry(After, File.Name.FullName(), Side);
        if (!Entry || vo::disk::ReadEntryData(Put.Image, Layout, *Entry) != File.Data)
            __builtin_trap();
    }
    // The break at the end of the body lets only the first entry through, which bounds the work to
    // three edits per layout; an empty catalogue gives none.
    for (const vo::disk::CatalogueEntry& Entry : Cat.Entries) {
        const vo::disk::EditResult Deleted =
            vo::disk::DeleteFile(Image, Layout, Entry.Side, Entry.FullName(), true);
        if (Deleted.Done())
            CheckEdited(Deleted.Image, Layout, Entry.Side);
        const vo::disk::EditResult Renamed =
            vo::disk::RenameFile(Image, Layout, Entry.Side, Entry.FullName(), "T.FUZZ2", true);
        if (Renamed.Done()) {
            CheckEdited(Renamed.Image, Layout, Entry.Side);
            // The catalogue read here is a temporary that lasts until the condition is evaluated,
            // so the result is only tested for null and not kept.
            if (!vo::disk::FindEntry(vo::disk::ReadCatalogue(Renamed.Image, Layout), "T.FUZZ2",
                                     Entry.Side))
                __builtin_trap();
        }
        const vo::disk::EditResult Locked =
            vo::disk::SetLocked(Image, Layout, Entry.Side, Entry.FullName(), !Entry.Locked);
        if (Locked.Done())
            CheckEdited(Locked.Image, Layout, Entry.Side);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::span<const std::uint8_t> Image(Data, Size);
    for (const auto Layout :
         {vo::disk::ImageLayout::SingleSided, vo::disk::ImageLayout::DoubleSided}) {
        const vo::disk::Catalogue Cat = vo::disk::ReadCatalogue(Image, Layout);

        // The catalogue sectors alone, as vo ls reads them.
        vo::VOByteArray Sectors;
        for (const vo::disk::ImagePart& Part : vo::disk::CatalogueParts(Layout)) {
            // Bytes keep the offsets they have in the image, with gaps between parts filled with
            // zeros. A short image cuts a part off: one at offset 100 of 50 bytes, with Size 120,
            // copies only bytes 100 to 119.
            Sectors.resize(std::min<std::size_t>(Size, Part.Offset + Part.Size), 0);
            for (std::size_t i = Part.Offset; i < Sectors.size(); ++i)
                Sectors[i] = Data[i];
        }
        // Size goes in as well because Sectors stops after the last catalogue part and no longer
        // shows how long the image is.
        if (!SameEntries(Cat, vo::disk::ReadCatalogue(Sectors, Layout, Size)))
            __builtin_trap();

        for (const vo::disk::CatalogueEntry& Entry : Cat.Entries) {
            const vo::VOByteArray Bytes = vo::disk::ReadEntryData(Image, Layout, Entry);
            // Fewer bytes than the catalogue states are accepted, more are not.
            if (Bytes.size() > Entry.Length)
                __builtin_trap();
            if (!vo::disk::FindEntry(Cat, Entry.FullName(), Entry.Side))
                __builtin_trap();
        }
        Edit(Image, Layout, Cat);

        for (int Side = 0; Side < static_cast<int>(Cat.Sides.size()); ++Side) {
            const vo::disk::DecodedCatalogue Read =
                vo::disk::DecodeCatalogue(vo::disk::CatalogueBlockOf(Image, Layout, Side), Side);
            // The second decoding is compared with the first, not with the sector bytes, so the
            // encoder need not reproduce the original block bit for bit.
            const vo::disk::DecodedCatalogue Again = vo::disk::DecodeCatalogue(
                vo::disk::EncodeCatalogue(Read.Header, Read.Entries), Side);
            if (Again.Entries.size() != Read.Entries.size() ||
                Again.Header.DiscSectors != Read.Header.DiscSectors ||
                Again.Header.Cycle != Read.Header.Cycle)
                __builtin_trap();
        }
    }
    // The index and the .inf parser take no layout, so they run once, outside the loop. Their
    // results are discarded: only a crash or a sanitizer report would fail here.
    const vo::disk::MmbIndex Index = vo::disk::ReadMmbIndex(Image, Size);
    for (const vo::disk::MmbDisc& Disc : Index.Discs)
        (void)vo::disk::MmbDiscRefusal(Index, Disc.Number, true);
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    if (const auto Record = vo::disk::ParseInf(Text))
        (void)vo::disk::InfKindName(*Record);
    return 0;
}
