// The catalogue reader on images made by the test writer, whole and damaged.
#include "disk/Catalogue.h"
#include "disk/CatalogueCodec.h"
#include "disk/InfFile.h"
#include "tools/DiscImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace vo;
using namespace vo::disk;
using testing::HasSubstr;

std::vector<tools::DiscFile> TwoSidedFiles() {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'T', "GAME", 0x1900, 0x1900, tools::CountingBytes(700, 1), 0, false});
    // Over 64 KiB, with addresses above 16 bits: every packed high bit is used.
    Files.push_back({'O', "GAME", 0x35AC0, 0x2801F, tools::CountingBytes(0x10203, 7), 0, true});
    Files.push_back({'$', "eT.GAME", 0x1900, 0x1900, tools::CountingBytes(256, 3), 1, false});
    Files.push_back({'$', "eO.GAME", 0x4990, 0x4990, tools::CountingBytes(300, 9), 1, false});
    return Files;
}

TEST(DiskCatalogue, ReadsBothSidesOfAnInterleavedImage) {
    const auto Files = TwoSidedFiles();
    const VOByteArray Image =
        tools::MakeDiscImage(Files, {.DoubleSided = true, .Title = "GAMES DISC12"});
    const Catalogue Cat = ReadCatalogue(Image, ImageLayout::DoubleSided);

    EXPECT_TRUE(Cat.Problems.empty());
    ASSERT_EQ(Cat.Sides.size(), 2u);
    EXPECT_EQ(Cat.Sides[0].Title, "GAMES DISC12");
    EXPECT_EQ(Cat.Sides[0].DiscSectors, 400u);
    ASSERT_EQ(Cat.Entries.size(), 4u);

    for (const tools::DiscFile& File : Files) {
        const CatalogueEntry* Entry =
            FindEntry(Cat, std::string(1, File.Directory) + "." + File.Name, File.Side);
        ASSERT_NE(Entry, nullptr) << File.Name;
        EXPECT_EQ(Entry->Side, File.Side);
        EXPECT_EQ(Entry->Load, File.Load);
        EXPECT_EQ(Entry->Exec, File.Exec);
        EXPECT_EQ(Entry->Length, File.Data.size());
        EXPECT_EQ(Entry->Locked, File.Locked);
        EXPECT_EQ(ReadEntryData(Image, ImageLayout::DoubleSided, *Entry), File.Data) << File.Name;
    }
    // Files are stored from sector 2 on; the catalogue lists the last one first.
    EXPECT_EQ(Cat.Entries[0].FullName(), "O.GAME");
    EXPECT_EQ(Cat.Entries[1].StartSector, 2u);
    EXPECT_EQ(Cat.Entries[0].StartSector, 5u);
}

TEST(DiskCatalogue, SingleSidedImageAndNameLookUp) {
    auto Files = TwoSidedFiles();
    for (auto& File : Files)
        File.Side = 0;
    const VOByteArray Image = tools::MakeDiscImage(Files, {});
    const Catalogue Cat = ReadCatalogue(Image, ImageLayout::SingleSided);
    EXPECT_TRUE(Cat.Problems.empty());
    ASSERT_EQ(Cat.Entries.size(), 4u);

    const CatalogueEntry* Token = FindEntry(Cat, "T.GAME");
    ASSERT_NE(Token, nullptr);
    EXPECT_EQ(KindName(Token->Directory, Token->Name), "T.GAME");
    // A name whose second character is no full stop lives in "$".
    const CatalogueEntry* EObject = FindEntry(Cat, "eO.GAME");
    ASSERT_NE(EObject, nullptr);
    EXPECT_EQ(EObject->FullName(), "$.eO.GAME");
    EXPECT_EQ(KindName(EObject->Directory, EObject->Name), "eO.GAME");
    EXPECT_EQ(FindEntry(Cat, "$.eO.GAME"), EObject);
    EXPECT_EQ(FindEntry(Cat, "t.game"), Token);
    EXPECT_EQ(FindEntry(Cat, "T.GAMES"), nullptr);
    EXPECT_EQ(FindEntry(Cat, "T.GAME", 1), nullptr);
}

TEST(DiskCatalogue, TheCatalogueSectorsReadBackAsWritten) {
    // Every field at the edge of its width: 18-bit addresses and length, a
    // 10-bit start sector and sector count, a 12-character title.
    SideCatalogue Header{"TWELVE CHARS", 0x42, 3, 0x3FF};
    std::vector<CatalogueEntry> Entries;
    for (int i = 0; i < 31; ++i) {
        CatalogueEntry E;
        E.Index = i;
        E.Directory = static_cast<char>('A' + i % 26);
        E.Name = std::string(static_cast<std::size_t>(1 + i % 7), static_cast<char>('0' + i % 10));
        E.Load = 0x3FFFFu - static_cast<std::uint32_t>(i);
        E.Exec = 0x10000u * static_cast<std::uint32_t>(i % 4) + 0x1234;
        E.Length = 0x20000u + static_cast<std::uint32_t>(i) * 0x111;
        E.StartSector = 0x3FFu - static_cast<std::uint32_t>(i) * 3;
        E.Locked = i % 3 == 0;
        Entries.push_back(E);
    }
    const DecodedCatalogue Back = DecodeCatalogue(EncodeCatalogue(Header, Entries), 0);
    EXPECT_EQ(Back.Header.Title, Header.Title);
    EXPECT_EQ(Back.Header.Cycle, Header.Cycle);
    EXPECT_EQ(Back.Header.BootOption, Header.BootOption);
    EXPECT_EQ(Back.Header.DiscSectors, Header.DiscSectors);
    EXPECT_EQ(Back.CountByte, 31 * 8);
    ASSERT_EQ(Back.Entries.size(), Entries.size());
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        SCOPED_TRACE(i);
        const CatalogueEntry& E = Back.Entries[i];
        EXPECT_EQ(E.Index, static_cast<int>(i));
        EXPECT_EQ(E.FullName(), Entries[i].FullName());
        EXPECT_EQ(E.Load, Entries[i].Load);
        EXPECT_EQ(E.Exec, Entries[i].Exec);
        EXPECT_EQ(E.Length, Entries[i].Length);
        EXPECT_EQ(E.StartSector, Entries[i].StartSector);
        EXPECT_EQ(E.Locked, Entries[i].Locked);
    }

    // The sectors of an image made by the test writer, read and written
    // again, come back byte for byte, on both sides of a .dsd.
    const VOByteArray Image =
        tools::MakeDiscImage(TwoSidedFiles(), {.DoubleSided = true, .Title = "GAMES"});
    for (int Side = 0; Side < 2; ++Side) {
        const CatalogueBlock Block = CatalogueBlockOf(Image, ImageLayout::DoubleSided, Side);
        const DecodedCatalogue Read = DecodeCatalogue(Block, Side);
        EXPECT_EQ(EncodeCatalogue(Read.Header, Read.Entries), Block) << "side " << Side;
    }
    // The block is where the reader finds the catalogue: side 1 of a .dsd
    // begins with the second track.
    VOByteArray Placed(2 * 10 * 256, 0);
    PlaceCatalogueBlock(Placed, ImageLayout::DoubleSided, 1, EncodeCatalogue(Header, Entries));
    EXPECT_EQ(Placed[10 * 256], 'T');
    EXPECT_EQ(ReadCatalogue(Placed, ImageLayout::DoubleSided).Sides.at(1).Title, "TWELVE CHARS");
}

// Which entry a name means, on a catalogue holding a root name that looks
// like a directory and name ($.O.GAME), and names told apart by letter case
// alone (which only a damaged catalogue holds).
TEST(DiskCatalogue, OneRuleTellsWhichEntryANameMeans) {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'T', "GAME", 0, 0, {1}, 0, false});
    Files.push_back({'$', "O.GAME", 0, 0, {2}, 0, false});
    Files.push_back({'$', "eO.GAME", 0, 0, {3}, 0, false});
    Files.push_back({'D', "Dup", 0, 0, {4}, 0, false});
    Files.push_back({'d', "DUP", 0, 0, {5}, 0, false});
    Files.push_back({'T', "GAME", 0, 0, {6}, 1, false});
    Files.push_back({'$', "SIDE1", 0, 0, {7}, 1, false});
    const VOByteArray Image = tools::MakeDiscImage(Files, {.DoubleSided = true, .Title = "T"});
    const Catalogue Cat = ReadCatalogue(Image, ImageLayout::DoubleSided);
    const struct {
        const char* Text;
        int Side;
        const char* Means; // "" for none
        int OnSide;
    } Cases[] = {
        {"T.GAME", -1, "T.GAME", 0},
        {"t.game", -1, "T.GAME", 0},
        {"T.GAME", 1, "T.GAME", 1},
        {"SIDE1", -1, "$.SIDE1", 1},
        {"SIDE1", 0, "", 0},
        {"eO.GAME", -1, "$.eO.GAME", 0},
        {"$.eO.GAME", -1, "$.eO.GAME", 0},
        // A directory and name that no entry has: the root name of those letters.
        {"O.GAME", -1, "$.O.GAME", 0},
        {"o.game", -1, "$.O.GAME", 0},
        // "$." says the root directory: no second reading.
        {"$.T.GAME", -1, "", 0},
        {"GAME", -1, "", 0},
        // The letters given choose between names that differ in case only.
        {"d.DUP", -1, "d.DUP", 0},
        {"D.Dup", -1, "D.Dup", 0},
        {"D.DUP", -1, "d.DUP", 0}, // else the first listed
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Text) + " on side " + std::to_string(C.Side));
        const CatalogueEntry* Found = FindEntry(Cat, C.Text, C.Side);
        if (*C.Means == '\0') {
            EXPECT_EQ(Found, nullptr);
            continue;
        }
        ASSERT_NE(Found, nullptr);
        EXPECT_EQ(Found->FullName(), C.Means);
        EXPECT_EQ(Found->Side, C.OnSide);
    }
    // The twice-held name is named as damage, for side 0 alone.
    ASSERT_EQ(Cat.Problems.size(), 1u);
    EXPECT_EQ(Cat.Problems[0].Side, 0);
    EXPECT_EQ(Cat.Problems[0].Entry, -1);
    EXPECT_THAT(Cat.Problems[0].Text, HasSubstr("\"d.DUP\" and "));
    EXPECT_THAT(Cat.Problems[0].Text, HasSubstr("\"D.Dup\" have one name"));
}

TEST(DiskCatalogue, FreeSectorsAreThoseNoFileUses) {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'$', "A", 0, 0, tools::CountingBytes(300, 0), 0, false}); // 2 sectors
    Files.push_back({'$', "B", 0, 0, {}, 0, false});                           // none
    Files.push_back({'$', "C", 0, 0, tools::CountingBytes(256, 0), 1, false}); // 1 sector
    const VOByteArray Image = tools::MakeDiscImage(Files, {.DoubleSided = true, .Title = "T"});
    Catalogue Cat = ReadCatalogue(Image, ImageLayout::DoubleSided);
    EXPECT_EQ(FreeSectors(Cat, 0), 400u - 2 - 2);
    EXPECT_EQ(FreeSectors(Cat, 1), 400u - 2 - 1);
    EXPECT_EQ(FreeSectors(Cat, 2), 0u);
    // Sectors two files claim count once.
    Cat.Entries[0].StartSector = 2;
    Cat.Entries[0].Length = 1000;
    EXPECT_EQ(FreeSectors(Cat, 0), 400u - 2 - 4);
}

// The entry count byte and the bytes of entry i in each catalogue sector.
constexpr std::size_t CountByte = 256 + 5;
constexpr std::size_t NameAt(std::size_t i) {
    return 8 * (i + 1);
}
constexpr std::size_t InfoAt(std::size_t i) {
    return 256 + 8 * (i + 1);
}

struct BadImageCase {
    const char* What;
    void (*Damage)(VOByteArray&);
    const char* Message; // part of the first problem
    int Entry;
    std::size_t Problems;
    std::size_t EntriesRead;
};

// Entry 0 is O.GAME (sectors 5-7), entry 1 $.eT.GAME (sector 4), entry 2
// T.GAME (sectors 2-3), on a disc of 400 sectors.
const BadImageCase BadImages[] = {
    {"count not a multiple of 8", [](VOByteArray& I) { I[CountByte] = 8 * 3 + 4; },
     "side 0: bad entry count byte 28 (not a multiple of 8); reading 3 entries", -1, 1, 3},
    // The 28 entries after the real ones are all empty.
    {"count of 31 entries and a bit", [](VOByteArray& I) { I[CountByte] = 255; },
     "bad entry count byte 255 (not a multiple of 8); reading 31 entries", -1, 1 + 28, 31},
    {"start past the image end", [](VOByteArray& I) { I[InfoAt(0) + 6] |= 3; },
     "side 0 entry 0 \"O.GAME\": data (sectors 773 to 775) runs past the image end", 0, 1, 3},
    {"length past the image end", [](VOByteArray& I) { I[InfoAt(0) + 6] |= 0x30; },
     "entry 0 \"O.GAME\": data (sectors 5 to 775)", 0, 1, 3},
    {"overlapping files", [](VOByteArray& I) { I[InfoAt(1) + 7] = 6; },
     "entry 1 \"$.eT.GAME\": overlaps entry 0 \"O.GAME\"", 1, 1, 3},
    {"file inside the catalogue", [](VOByteArray& I) { I[InfoAt(2) + 7] = 1; },
     "entry 2 \"T.GAME\": starts at sector 1, inside the catalogue", 2, 1, 3},
    {"non-printable name", [](VOByteArray& I) { I[NameAt(1) + 1] = 7; },
     "entry 1 \"$.e\\x07.GAME\": name is empty or holds non-printable", 1, 1, 3},
};

TEST(DiskCatalogue, ReportsEachDamageAndStillReadsTheRest) {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'T', "GAME", 0, 0, tools::CountingBytes(300, 0), 0, false});   // sectors 2-3
    Files.push_back({'$', "eT.GAME", 0, 0, tools::CountingBytes(10, 0), 0, false}); // sector 4
    Files.push_back({'O', "GAME", 0, 0, tools::CountingBytes(600, 0), 0, false});   // sectors 5-7
    tools::DiscOptions Whole;
    Whole.Trim = false;
    const VOByteArray Good = tools::MakeDiscImage(Files, Whole);
    ASSERT_TRUE(ReadCatalogue(Good, ImageLayout::SingleSided).Problems.empty());

    for (const BadImageCase& Case : BadImages) {
        SCOPED_TRACE(Case.What);
        VOByteArray Image = Good;
        Case.Damage(Image);
        const Catalogue Cat = ReadCatalogue(Image, ImageLayout::SingleSided);
        ASSERT_EQ(Cat.Problems.size(), Case.Problems);
        EXPECT_THAT(Cat.Problems[0].Text, HasSubstr(Case.Message));
        EXPECT_EQ(Cat.Problems[0].Entry, Case.Entry);
        EXPECT_EQ(Cat.Entries.size(), Case.EntriesRead);
        for (const CatalogueEntry& Entry : Cat.Entries)
            EXPECT_LE(ReadEntryData(Image, ImageLayout::SingleSided, Entry).size(), Entry.Length);
    }
}

TEST(DiskCatalogue, TruncatedImagesGiveWhatTheyHold) {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'O', "GAME", 0, 0, tools::CountingBytes(1000, 5), 0, false}); // sectors 2-5
    const VOByteArray Whole = tools::MakeDiscImage(Files, {});

    // Ends inside the file's third sector.
    const VOByteArray Cut(Whole.begin(), Whole.begin() + 4 * 256 + 17);
    const Catalogue Cat = ReadCatalogue(Cut, ImageLayout::SingleSided);
    ASSERT_EQ(Cat.Entries.size(), 1u);
    ASSERT_EQ(Cat.Problems.size(), 1u);
    EXPECT_THAT(Cat.Problems[0].Text, HasSubstr("runs past the image end"));
    const VOByteArray Part = ReadEntryData(Cut, ImageLayout::SingleSided, Cat.Entries[0]);
    EXPECT_EQ(Part, VOByteArray(Files[0].Data.begin(), Files[0].Data.begin() + 2 * 256 + 17));

    // Too short for a catalogue at all; a double-sided image whose second
    // side never starts.
    EXPECT_THAT(ReadCatalogue(VOByteArray(300, 0), ImageLayout::SingleSided).Problems.at(0).Text,
                HasSubstr("ends before the catalogue"));
    const Catalogue OneSide = ReadCatalogue(Whole, ImageLayout::DoubleSided);
    EXPECT_EQ(OneSide.Sides.size(), 1u);
    EXPECT_EQ(OneSide.Entries.size(), 1u);
    ASSERT_EQ(OneSide.Problems.size(), 1u);
    EXPECT_EQ(OneSide.Problems[0].Side, 1);
}

TEST(DiskInf, ParsesNameAddressesAndLock) {
    const auto Record = ParseInf("$.eO.GAME   FF4990 FF4990 00012C Locked\r\nrest");
    ASSERT_TRUE(Record);
    EXPECT_EQ(Record->Name, "$.eO.GAME");
    EXPECT_EQ(Record->Load, 0xFF4990u);
    EXPECT_EQ(Record->Exec, 0xFF4990u);
    EXPECT_EQ(Record->Length, 0x12Cu);
    EXPECT_TRUE(Record->Locked);
    EXPECT_EQ(InfKindName(*Record), "eO.GAME");

    const auto Short = ParseInf("T.GAME 1900 zz");
    ASSERT_TRUE(Short);
    EXPECT_EQ(InfKindName(*Short), "T.GAME");
    EXPECT_EQ(Short->Load, 0x1900u);
    EXPECT_FALSE(Short->Exec);
    EXPECT_FALSE(Short->Length);

    EXPECT_FALSE(ParseInf(""));
    EXPECT_FALSE(ParseInf("   \nT.GAME"));
}

} // namespace

namespace {

// An image past the reachable part, whose last side's catalogue names one
// file from sector 1023 on, as long as a catalogue entry can make it: the
// farthest byte any catalogue can reach. Every other byte counts up.
VOByteArray FarthestFileImage(ImageLayout Layout) {
    VOByteArray Image =
        tools::CountingBytes(static_cast<std::size_t>(ReachableSize(Layout)) + 4096, 1);
    const std::vector<ImagePart> Parts = CatalogueParts(Layout);
    for (const ImagePart& Part : Parts)
        std::fill_n(Image.begin() + static_cast<std::ptrdiff_t>(Part.Offset), Part.Size, 0);
    const auto Sector = [&](std::size_t Index) {
        return Image.begin() + static_cast<std::ptrdiff_t>(Parts.back().Offset + Index * 256);
    };
    std::copy_n("FAR    O", 8, Sector(0) + 8);  // name and directory
    Sector(1)[5] = 8;                           // one entry
    Sector(1)[8 + 4] = Sector(1)[8 + 5] = 0xFF; // length 0x3FFFF
    Sector(1)[8 + 6] = 0x33;                    // length and start, high bits
    Sector(1)[8 + 7] = 0xFF;                    // start sector 0x3FF
    return Image;
}

TEST(DiskCatalogue, ReadingTheCatalogueSectorsOrTheReachablePartIsEnough) {
    for (const ImageLayout Layout : {ImageLayout::SingleSided, ImageLayout::DoubleSided}) {
        SCOPED_TRACE(Layout == ImageLayout::SingleSided ? "ssd" : "dsd");
        const VOByteArray Image = FarthestFileImage(Layout);
        const Catalogue Whole = ReadCatalogue(Image, Layout);
        const CatalogueEntry* Far = FindEntry(Whole, "O.FAR");
        ASSERT_NE(Far, nullptr);
        EXPECT_EQ(Far->StartSector, 1023u);
        const VOByteArray Data = ReadEntryData(Image, Layout, *Far);
        EXPECT_EQ(Data.size(), 0x3FFFFu);

        // The reachable part holds all of it, and not a byte more is needed.
        const auto Reach = static_cast<std::size_t>(ReachableSize(Layout));
        const std::span<const std::uint8_t> Bytes(Image);
        EXPECT_EQ(ReadEntryData(Bytes.first(Reach), Layout, *Far), Data);
        EXPECT_EQ(ReadEntryData(Bytes.first(Reach - 1), Layout, *Far).size(), 0x3FFFEu);

        // The catalogue sectors alone, with the image's size, give the same
        // catalogue; so does a cut image told its size.
        VOByteArray Sectors(Image.size(), 0xEE);
        for (const ImagePart& Part : CatalogueParts(Layout))
            std::copy_n(Image.begin() + static_cast<std::ptrdiff_t>(Part.Offset), Part.Size,
                        Sectors.begin() + static_cast<std::ptrdiff_t>(Part.Offset));
        const std::size_t CatalogueEnd = CatalogueParts(Layout).back().Offset + 512;
        for (const auto Start : {std::span<const std::uint8_t>(Sectors),
                                 std::span<const std::uint8_t>(Sectors).first(CatalogueEnd)}) {
            const Catalogue Read = ReadCatalogue(Start, Layout, Image.size());
            ASSERT_EQ(Read.Entries.size(), Whole.Entries.size());
            for (std::size_t i = 0; i < Read.Entries.size(); ++i)
                EXPECT_EQ(Read.Entries[i].FullName(), Whole.Entries[i].FullName());
            ASSERT_EQ(Read.Problems.size(), Whole.Problems.size());
            for (std::size_t i = 0; i < Read.Problems.size(); ++i)
                EXPECT_EQ(Read.Problems[i].Text, Whole.Problems[i].Text);
        }
        // Told a smaller image, the file runs past its end.
        EXPECT_THAT(ReadCatalogue(Sectors, Layout, Reach - 1).Problems.back().Text,
                    HasSubstr("\"O.FAR\": data (sectors 1023 to 2046) runs past the image end"));
    }
}

} // namespace
