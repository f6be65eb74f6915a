// Writing files into disc images: what goes in reads back whole, the
// catalogue stays well formed, and every refusal leaves nothing half done.
#include "disk/Catalogue.h"
#include "disk/DiscWrite.h"
#include "disk/InfFile.h"
#include "tools/DiscImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace vo;
using namespace vo::disk;
using testing::HasSubstr;

// Each test builds a disc image in memory with MakeDiscImage or BlankImage, hands it to an edit
// such as PutFile, SaveFile or DeleteFile, and reads the image in the returned EditResult back
// through ReadCatalogue and ReadEntryData. The image passed in is const and stays as it was, so
// several edits can start from the same one. Done() has to hold before the new image is looked at,
// since a refusal carries a reason and an empty image. Sectors are 256 bytes and the first two of
// a side hold its catalogue, so the expected start sectors count from 2.
DiscFile File(std::string_view Name, VOByteArray Data, std::uint32_t Load = 0x1900) {
    std::string Why;
    DiscFile F;
    F.Name = *ParseDiscName(Name, Why);
    F.Load = Load;
    F.Exec = Load + 3;
    F.Data = std::move(Data);
    return F;
}

// A file whose name is not checked first.
DiscFile Unchecked(char Directory, std::string Name, VOByteArray Data) {
    // The name is put together by hand instead of through ParseDiscName, which would turn it down.
    // That lets a test show that PutFile checks names itself.
    DiscFile F;
    F.Name.Directory = Directory;
    F.Name.Name = std::move(Name);
    F.Data = std::move(Data);
    return F;
}

// The catalogue reads without a problem, sorted by start sector from the
// highest down, and no two files share a sector.
void ExpectWellFormed(const VOByteArray& Image, ImageLayout Layout) {
    const Catalogue Cat = ReadCatalogue(Image, Layout);
    for (const CatalogueProblem& Problem : Cat.Problems)
        ADD_FAILURE() << Problem.Text;
    // Starting at 1 gives each entry one before it and makes an empty catalogue pass. Equal start
    // sectors pass this order check too, so files that share sectors are caught only when
    // ReadCatalogue lists them as a problem.
    for (std::size_t i = 1; i < Cat.Entries.size(); ++i) {
        // The order holds within one side. Where the entries of one side end and those of the
        // other begin, the start sectors have nothing to do with each other.
        if (Cat.Entries[i].Side == Cat.Entries[i - 1].Side) {
            EXPECT_GE(Cat.Entries[i - 1].StartSector, Cat.Entries[i].StartSector);
        }
    }
}

// Reads the catalogue afresh and returns the entry that FindEntry gives for the name. The
// reference points into a catalogue shared by all calls, so it holds only until the next call; a
// caller that needs two entries at once has to copy the first.
const CatalogueEntry& Entry(const VOByteArray& Image, ImageLayout Layout, std::string_view Name,
                            int Side = 0) {
    static Catalogue Cat;
    Cat = ReadCatalogue(Image, Layout);
    const CatalogueEntry* Found = FindEntry(Cat, Name, Side);
    // A throw ends the calling test here. The ASSERT macros cannot do it, because they return
    // without a value and this function returns a reference.
    if (!Found)
        throw std::runtime_error("no entry " + std::string(Name));
    return *Found;
}

// A side of 20 sectors holding A, B and C of five sectors each from sector 2
// on, and three free sectors after them.
VOByteArray SmallSide() {
    // The sizes round up to whole sectors: 1280 bytes fill five, while 1200 and 1100 leave their
    // fifth partly used. A lies in sectors 2 to 6, B in 7 to 11 and C in 12 to 16, which leaves 17
    // to 19 free. The tests below count on these numbers.
    std::vector<tools::DiscFile> Files;
    Files.push_back({'$', "A", 0x1900, 0x1900, tools::CountingBytes(1280, 1), 0, false});
    Files.push_back({'$', "B", 0x1900, 0x1900, tools::CountingBytes(1200, 2), 0, false});
    Files.push_back({'$', "C", 0x1900, 0x1900, tools::CountingBytes(1100, 3), 0, false});
    return tools::MakeDiscImage(Files, {.TracksPerSide = 2, .Title = "SMALL"});
}

TEST(DiskWrite, APutFileReadsBackWithItsBytesAndCatalogueEntry) {
    const VOByteArray Image = tools::MakeDiscImage({}, {.Title = "EMPTY"});
    // Both addresses need more than 16 bits, and their top two bits differ: 3 in 0x31900 and 2 in
    // 0x2801F. Losing those bits, or swapping them between load and exec, would show in the checks
    // below.
    DiscFile New = File("T.GAME", tools::CountingBytes(700, 5), 0x31900);
    New.Exec = 0x2801F;
    New.Locked = true;
    const EditResult R = PutFile(Image, ImageLayout::SingleSided, 0, New);
    ASSERT_TRUE(R.Done()) << R.Reason;
    EXPECT_FALSE(R.Replaced);
    ExpectWellFormed(R.Image, ImageLayout::SingleSided);
    const CatalogueEntry& E = Entry(R.Image, ImageLayout::SingleSided, "T.GAME");
    EXPECT_EQ(E.Load, 0x31900u);
    EXPECT_EQ(E.Exec, 0x2801Fu);
    EXPECT_EQ(E.Length, 700u);
    EXPECT_TRUE(E.Locked);
    EXPECT_EQ(E.StartSector, 2u);
    EXPECT_EQ(ReadEntryData(R.Image, ImageLayout::SingleSided, E), New.Data);
    // The title stays; the cycle number counts the write; the image ends
    // after whole tracks.
    EXPECT_EQ(ReadCatalogue(R.Image, ImageLayout::SingleSided).Sides[0].Title, "EMPTY");
    EXPECT_EQ(ReadCatalogue(R.Image, ImageLayout::SingleSided).Sides[0].Cycle, 1);
    // A track is ten sectors, or 2560 bytes. The 700 bytes take sectors 2 to 4 and so end within
    // the first track, which means the image has to run on past the data to pass.
    EXPECT_EQ(R.Image.size() % 2560, 0u);
}

TEST(DiskWrite, ReplacingKeepsTheSectorsWhenTheDataFitsAndMovesItWhenNot) {
    const VOByteArray Image = SmallSide();
    // Shorter: in place, the other files where they were.
    const EditResult Shorter =
        PutFile(Image, ImageLayout::SingleSided, 0, File("$.B", tools::CountingBytes(300, 9)));
    ASSERT_TRUE(Shorter.Done()) << Shorter.Reason;
    EXPECT_TRUE(Shorter.Replaced);
    EXPECT_TRUE(Shorter.InPlace);
    // The 300 bytes need only sectors 7 and 8. B still starts at 7 and C is not pulled down, so
    // the sectors B no longer needs stay as a gap between them.
    EXPECT_EQ(Entry(Shorter.Image, ImageLayout::SingleSided, "B").StartSector, 7u);
    EXPECT_EQ(Entry(Shorter.Image, ImageLayout::SingleSided, "C").StartSector, 12u);
    ExpectWellFormed(Shorter.Image, ImageLayout::SingleSided);

    // Longer than its five sectors with only three free after C, but eight
    // free in all once B's are given up: the files move together.
    const VOByteArray Longer = tools::CountingBytes(7 * 256, 4);
    const EditResult Moved = PutFile(Image, ImageLayout::SingleSided, 0, File("B", Longer));
    ASSERT_TRUE(Moved.Done()) << Moved.Reason;
    EXPECT_TRUE(Moved.Compacted);
    ExpectWellFormed(Moved.Image, ImageLayout::SingleSided);
    // After the move A keeps 2 to 6, C comes down to 7 to 11, and B's seven sectors go last, in 12
    // to 18. One sector of the twenty, 19, is left.
    EXPECT_EQ(Entry(Moved.Image, ImageLayout::SingleSided, "A").StartSector, 2u);
    EXPECT_EQ(Entry(Moved.Image, ImageLayout::SingleSided, "C").StartSector, 7u);
    EXPECT_EQ(Entry(Moved.Image, ImageLayout::SingleSided, "B").StartSector, 12u);
    // Right start sectors alone would not show that the bytes moved along with them, so each file
    // is read back from its new place: C's 1100 bytes now come from sector 7. The first pair
    // spells out its type so that the braces after it can take the same one.
    for (const auto& [Name, Data] : {std::pair{"A", tools::CountingBytes(1280, 1)},
                                     {"C", tools::CountingBytes(1100, 3)},
                                     {"B", Longer}})
        EXPECT_EQ(ReadEntryData(Moved.Image, ImageLayout::SingleSided,
                                Entry(Moved.Image, ImageLayout::SingleSided, Name)),
                  Data)
            << Name;

    // A gap that holds it is used without moving anything.
    const EditResult Deleted = DeleteFile(Image, ImageLayout::SingleSided, 0, "A");
    ASSERT_TRUE(Deleted.Done()) << Deleted.Reason;
    // The 1000 bytes need four sectors. The three free ones after C are too few, but A's old
    // sectors 2 to 6 hold them, so D goes to sector 2 and C stays at 12.
    const EditResult IntoGap = PutFile(Deleted.Image, ImageLayout::SingleSided, 0,
                                       File("D", tools::CountingBytes(1000, 0)));
    ASSERT_TRUE(IntoGap.Done()) << IntoGap.Reason;
    EXPECT_FALSE(IntoGap.Compacted);
    EXPECT_EQ(Entry(IntoGap.Image, ImageLayout::SingleSided, "D").StartSector, 2u);
    EXPECT_EQ(Entry(IntoGap.Image, ImageLayout::SingleSided, "C").StartSector, 12u);
}

TEST(DiskWrite, RefusalsNameTheReasonAndGiveNoImage) {
    const VOByteArray Image = SmallSide();
    VOByteArray Locked = Image;
    {
        DiscFile L = File("L", {1, 2, 3});
        L.Locked = true;
        Locked = PutFile(Image, ImageLayout::SingleSided, 0, L).Image;
    }
    // Each file is a single byte, so what these use up is the catalogue's 31 entries. Replacing
    // F30 further down still works on this image, because that takes no new entry.
    std::vector<tools::DiscFile> Many;
    for (int i = 0; i < 31; ++i)
        Many.push_back({'$', std::string("F").append(std::to_string(i)), 0, 0, {1}, 0, false});
    const VOByteArray Full31 = tools::MakeDiscImage(Many, {.Title = "MANY"});

    // Each case breaks one rule. The first needs exactly four sectors (4 * 256 bytes) where three
    // are free, one too many. The locked case asks for "l" and is answered with "$.L": names match
    // in any letter case, and the message gives the name as the disc holds it.
    const struct {
        const char* Case;
        const VOByteArray& Image;
        int Side;
        DiscFile New;
        Refusal Why;
        const char* Says;
    } Cases[] = {
        {"side full", Image, 0, File("D", tools::CountingBytes(4 * 256, 0)), Refusal::SideFull,
         "side 0 is full: \"$.D\" needs 4 sectors, and 3 are free"},
        {"31 files", Full31, 0, File("NEW", {1}), Refusal::CatalogueFull,
         "side 0 holds 31 files, the most its catalogue can hold"},
        {"locked", Locked, 0, File("l", {9}), Refusal::Locked, "\"$.L\" is locked"},
        {"name too long", Image, 0, Unchecked('T', "TOOLONGX", {1}), Refusal::BadName,
         "at most 7 characters after its directory"},
        {"side 1 of a .ssd", Image, 1, File("A", {1}), Refusal::NoSuchSide, "only side 0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        const EditResult R = PutFile(C.Image, ImageLayout::SingleSided, C.Side, C.New);
        EXPECT_EQ(R.Why, C.Why);
        EXPECT_THAT(R.Reason, HasSubstr(C.Says));
        // The empty image keeps a caller from storing a half-made edit: when Done() is false there
        // is nothing to write out.
        EXPECT_TRUE(R.Image.empty());
    }
    // Forced, the locked file is replaced and keeps being read as written.
    DiscFile Forced = File("L", {7, 7});
    const EditResult R = PutFile(Locked, ImageLayout::SingleSided, 0, Forced, true);
    ASSERT_TRUE(R.Done()) << R.Reason;
    // PutFile takes the lock from the file it is given, and Forced is not locked, so the entry
    // comes out unlocked. SaveFile differs here: it keeps the lock of the entry it replaces.
    EXPECT_FALSE(Entry(R.Image, ImageLayout::SingleSided, "L").Locked);
    EXPECT_EQ(DeleteFile(Locked, ImageLayout::SingleSided, 0, "L").Why, Refusal::Locked);
    // Replacing one of 31 files is no new entry.
    EXPECT_TRUE(PutFile(Full31, ImageLayout::SingleSided, 0, File("F30", {5, 5})).Done());
}

TEST(DiskWrite, NamesTheCatalogueCannotHoldAreRefused) {
    std::string Why;
    EXPECT_FALSE(ParseDiscName("T.TOOLONGX", Why));
    EXPECT_EQ(Why, "\"T.TOOLONGX\": a disc name holds at most 7 characters after its "
                   "directory, this one 8");
    // In turn: nothing at all, a directory without a name, a space, two punctuation marks that
    // names may not hold, a dot in the directory's place, a control code, and two bytes above the
    // ASCII range.
    for (const char* Bad : {"", "T.", "T.A B", "T.A*", "T.A:B", "..A", "T.\x01", "T.\xC3\xA9"})
        EXPECT_FALSE(ParseDiscName(Bad, Why)) << Bad;
    // Only a dot in second place sets off a directory. Here it comes third, so all seven
    // characters, the most allowed, are the name, and the directory is the root, $.
    const auto Root = ParseDiscName("eO.GAME", Why);
    ASSERT_TRUE(Root);
    EXPECT_EQ(Root->FullName(), "$.eO.GAME");
    EXPECT_EQ(ParseDiscName("T.LEVEL/1", Why)->FullName(), "T.LEVEL/1");
    // SaveFile gives these addresses to files that are new on the disc. The saving test below
    // expects 0x5AC0 for O.NEW and 0x4990 for eO.GAME.
    EXPECT_EQ(KitLoadAddress(FileKind::EToken), 0x1900u);
    EXPECT_EQ(KitLoadAddress(FileKind::Object), 0x5AC0u);
    EXPECT_EQ(KitLoadAddress(FileKind::EObject), 0x4990u);
}

TEST(DiskWrite, TheSecondSideOfADoubleSidedImageIsWrittenAlone) {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'T', "GAME", 0x1900, 0x1900, tools::CountingBytes(700, 1), 0, false});
    Files.push_back({'$', "eT.GAME", 0x1900, 0x1900, tools::CountingBytes(600, 3), 1, false});
    const VOByteArray Image = tools::MakeDiscImage(Files, {.DoubleSided = true, .Title = "TWO"});
    // The 3000 bytes take twelve sectors, 5 to 16, and so cross from the side's first track into
    // its second at sector 10. The image alternates the tracks of the two sides, so the data lies
    // in two pieces with a track of side 0 between them: sector 5 is at byte 3840 and sector 10 at
    // byte 7680.
    const VOByteArray Data = tools::CountingBytes(3000, 11);
    const EditResult R = PutFile(Image, ImageLayout::DoubleSided, 1, File("eO.GAME", Data));
    ASSERT_TRUE(R.Done()) << R.Reason;
    ExpectWellFormed(R.Image, ImageLayout::DoubleSided);
    const CatalogueEntry& E = Entry(R.Image, ImageLayout::DoubleSided, "eO.GAME", 1);
    EXPECT_EQ(E.Side, 1);
    // eT.GAME's 600 bytes hold sectors 2 to 4 of this side, so the new file starts at 5. Side 0's
    // own file has no say in it.
    EXPECT_EQ(E.StartSector, 5u);
    EXPECT_EQ(ReadEntryData(R.Image, ImageLayout::DoubleSided, E), Data);
    // Side 0's tracks hold the same bytes as before.
    for (std::size_t At = 0; At < Image.size(); At += 2 * 2560)
        EXPECT_TRUE(std::equal(Image.begin() + static_cast<std::ptrdiff_t>(At),
                               Image.begin() + static_cast<std::ptrdiff_t>(At + 2560),
                               R.Image.begin() + static_cast<std::ptrdiff_t>(At)));
    // One track of both sides is 2 * 2560 = 5120 bytes, so the image ends with a whole pair of
    // tracks.
    EXPECT_EQ(R.Image.size() % 5120, 0u);
    EXPECT_FALSE(FindEntry(ReadCatalogue(R.Image, ImageLayout::DoubleSided), "eO.GAME", 0));
}

// Saving a kit file: a replaced file keeps its entry's addresses and lock,
// a new one gets its kind's load address, and the side is the one that
// holds the name unless one is named.
TEST(DiskWrite, SavingAKitFileKeepsWhatTheEntryHeld) {
    // T.GAME's 0x1234 and 0x1300 are addresses that no new file in the table gets, so finding them
    // after a save shows that they came from the old entry. It lies on side 1, which tells a
    // search by name from a plain default of side 0.
    std::vector<tools::DiscFile> Files;
    Files.push_back({'T', "GAME", 0x1234, 0x1300, tools::CountingBytes(700, 1), 1, false});
    Files.push_back({'O', "GAME", 0x5AC0, 0x5AC0, tools::CountingBytes(600, 3), 0, true});
    const VOByteArray Image = tools::MakeDiscImage(Files, {.DoubleSided = true, .Title = "TWO"});
    const auto Name = [](std::string_view Text) {
        std::string Why;
        return *ParseDiscName(Text, Why);
    };
    // A side of -1 means that none was named. The search then finds T.GAME on side 1, while a name
    // that neither side holds goes to side 0. Naming side 0 for T.GAME makes a second file there
    // with the address of its kind, and side 1's file is not consulted.
    const struct {
        const char* Name;
        int Side;      // as asked
        int WrittenOn; // where it goes
        std::uint32_t Load, Exec;
        bool Replaced;
    } Cases[] = {
        {"T.GAME", -1, 1, 0x1234, 0x1300, true}, // the side holding the name
        {"T.GAME", 0, 0, 0x1900, 0x1900, false}, // a side named: a new file there
        {"eO.GAME", -1, 0, 0x4990, 0x4990, false}, {"O.NEW", -1, 0, 0x5AC0, 0x5AC0, false},
        {"$.NOTES", -1, 0, 0, 0, false}, // a name of no kit kind
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const VOByteArray Data = tools::CountingBytes(300, 7);
        const EditResult R = SaveFile(Image, ImageLayout::DoubleSided, C.Side, Name(C.Name), Data);
        ASSERT_TRUE(R.Done()) << R.Reason;
        EXPECT_EQ(R.Replaced, C.Replaced);
        const CatalogueEntry& E = Entry(R.Image, ImageLayout::DoubleSided, C.Name, C.WrittenOn);
        EXPECT_EQ(E.Load, C.Load);
        EXPECT_EQ(E.Exec, C.Exec);
        EXPECT_FALSE(E.Locked);
        EXPECT_EQ(ReadEntryData(R.Image, ImageLayout::DoubleSided, E), Data);
    }
    // A locked file is refused, and with Force replaced, still locked.
    EXPECT_EQ(SaveFile(Image, ImageLayout::DoubleSided, -1, Name("O.GAME"), {1}).Why,
              Refusal::Locked);
    const EditResult Forced =
        SaveFile(Image, ImageLayout::DoubleSided, -1, Name("O.GAME"), {1}, true);
    ASSERT_TRUE(Forced.Done()) << Forced.Reason;
    // The data passed to SaveFile carries no lock of its own, so this one can only come from the
    // replaced entry.
    EXPECT_TRUE(Entry(Forced.Image, ImageLayout::DoubleSided, "O.GAME").Locked);
}

TEST(DiskWrite, ADamagedCatalogueIsNotWrittenInto) {
    VOByteArray Image = SmallSide();
    // The second catalogue sector starts at byte 256 with 8 bytes about the side, then has 8 bytes
    // for each entry, the last of them the low byte of the start sector. Every file here is five
    // sectors long, so one that starts at 3 covers 3 to 7 and runs into its neighbours.
    Image[256 + 8 + 7] = 3; // A's start sector: inside B
    const EditResult R =
        PutFile(Image, ImageLayout::SingleSided, 0, File("D", tools::CountingBytes(10, 0)));
    // Ten bytes would fit in the free sectors, so the refusal comes from the state of the
    // catalogue and not from the file.
    EXPECT_EQ(R.Why, Refusal::Damaged);
    EXPECT_THAT(R.Reason, HasSubstr("overlaps"));
}

// Reading and every write take the entry the one rule gives: a directory
// and name that no entry has reach the root name of those letters, and a
// name in other letters reaches the file without renaming it.
TEST(DiskWrite, WritesMeanTheEntryThatReadingMeans) {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'$', "O.GAME", 0x5AC0, 0x5AC0, tools::CountingBytes(600, 1), 0, false});
    Files.push_back({'T', "GAME", 0x1900, 0x1900, tools::CountingBytes(300, 2), 0, false});
    const VOByteArray Image = tools::MakeDiscImage(Files, {.Title = "ROOT"});
    const auto Name = [](std::string_view Text) {
        std::string Why;
        return *ParseDiscName(Text, Why);
    };
    for (const char* Text : {"O.GAME", "t.game"}) {
        SCOPED_TRACE(Text);
        // The entry is copied because the catalogue it is found in is a temporary that ends with
        // this statement. A pointer kept from it would dangle.
        const CatalogueEntry Meant =
            *FindEntry(ReadCatalogue(Image, ImageLayout::SingleSided), Text);
        const VOByteArray Data = tools::CountingBytes(100, 9);
        const EditResult Saved = SaveFile(Image, ImageLayout::SingleSided, -1, Name(Text), Data);
        ASSERT_TRUE(Saved.Done()) << Saved.Reason;
        EXPECT_TRUE(Saved.Replaced);
        const Catalogue After = ReadCatalogue(Saved.Image, ImageLayout::SingleSided);
        // Still two entries: the save replaced the one that was meant. Had "O.GAME" been taken as
        // a new file in directory O, there would be three.
        ASSERT_EQ(After.Entries.size(), 2u);
        const CatalogueEntry* Read = FindEntry(After, Text);
        ASSERT_NE(Read, nullptr);
        EXPECT_EQ(Read->FullName(), Meant.FullName());
        EXPECT_EQ(ReadEntryData(Saved.Image, ImageLayout::SingleSided, *Read), Data);

        // The delete starts from the first image, not the saved one, so it is tested apart from
        // the save.
        const EditResult Deleted = DeleteFile(Image, ImageLayout::SingleSided, -1, Text);
        ASSERT_TRUE(Deleted.Done()) << Deleted.Reason;
        EXPECT_EQ(Deleted.Entry.FullName(), Meant.FullName());
        EXPECT_EQ(FindEntry(ReadCatalogue(Deleted.Image, ImageLayout::SingleSided), Text), nullptr);
    }
}

// Every change refuses a side whose catalogue holds a name twice, in any
// letter case: which of the two a name means cannot be told.
TEST(DiskWrite, ANameHeldTwiceRefusesEveryChange) {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'T', "GAME", 0x1900, 0x1900, tools::CountingBytes(300, 1), 0, false});
    Files.push_back({'T', "GAME", 0x1900, 0x1900, tools::CountingBytes(300, 2), 0, false});
    Files.push_back({'t', "Other", 0x1900, 0x1900, tools::CountingBytes(30, 3), 0, false});
    Files.push_back({'T', "OTHER", 0x1900, 0x1900, tools::CountingBytes(30, 4), 0, false});
    const VOByteArray Image = tools::MakeDiscImage(Files, {.Title = "TWICE"});
    // As a constant it can be used in the lambdas below without being captured. They must capture
    // nothing, since only then do they convert to the plain function pointer Run.
    constexpr ImageLayout Ssd = ImageLayout::SingleSided;
    std::string Why;
    const DiscName Game = *ParseDiscName("T.GAME", Why);
    const DiscName Fresh = *ParseDiscName("T.FRESH", Why);
    // All the edits share one signature, and each uses only the name it needs. The put writes
    // T.FRESH, which is on the disc not even once, so its refusal shows that the whole side is
    // checked and not just the name asked for.
    const struct {
        const char* Edit;
        EditResult (*Run)(const VOByteArray&, const DiscName&, const DiscName&);
    } Edits[] = {
        {"save",
         [](const VOByteArray& I, const DiscName& N, const DiscName&) {
             return SaveFile(I, Ssd, -1, N, {1, 2});
         }},
        {"put a new file",
         [](const VOByteArray& I, const DiscName&, const DiscName& F) {
             return PutFile(I, Ssd, 0, DiscFile{F, 0, 0, false, {1}});
         }},
        {"delete", [](const VOByteArray& I, const DiscName& N,
                      const DiscName&) { return DeleteFile(I, Ssd, -1, N.FullName()); }},
        {"rename", [](const VOByteArray& I, const DiscName& N,
                      const DiscName&) { return RenameFile(I, Ssd, -1, N.FullName(), "T.NEW"); }},
        {"lock", [](const VOByteArray& I, const DiscName& N,
                    const DiscName&) { return SetLocked(I, Ssd, -1, N.FullName(), true); }},
    };
    for (const auto& E : Edits) {
        SCOPED_TRACE(E.Edit);
        const EditResult R = E.Run(Image, Game, Fresh);
        EXPECT_EQ(R.Why, Refusal::Damaged);
        EXPECT_THAT(R.Reason, HasSubstr("have one name"));
        EXPECT_TRUE(R.Image.empty());
    }
    const Catalogue Cat = ReadCatalogue(Image, Ssd);
    // The entries run from the highest start sector down, so the files stand in the reverse of the
    // order they were added: T.OTHER is entry 0, t.Other 1, and the two T.GAME are 2 and 3. Each
    // pair gives one problem, the pair differing only in letter case first.
    ASSERT_EQ(Cat.Problems.size(), 2u);
    EXPECT_THAT(Cat.Problems[0].Text,
                HasSubstr("\"T.OTHER\" and entry 1 \"t.Other\" have one name"));
    EXPECT_THAT(Cat.Problems[1].Text, HasSubstr("\"T.GAME\" and entry 3 \"T.GAME\" have one name"));
}

TEST(DiskWrite, RenamingLockingAndRemovingChangeOneEntryOnly) {
    const VOByteArray Image = SmallSide(); // A, B, C
    constexpr ImageLayout Ssd = ImageLayout::SingleSided;
    // Compares a file's bytes after an edit with those it had in the first image, under its old
    // name. Both Entry calls refill the same catalogue, which works because each ReadEntryData
    // call has finished with its entry before the other argument is worked out.
    const auto SameData = [&](const VOByteArray& After, const char* Was, const char* Now) {
        EXPECT_EQ(ReadEntryData(After, Ssd, Entry(After, Ssd, Now)),
                  ReadEntryData(Image, Ssd, Entry(Image, Ssd, Was)))
            << Now;
    };

    const EditResult Renamed = RenameFile(Image, Ssd, -1, "b", "T.BEE");
    ASSERT_TRUE(Renamed.Done()) << Renamed.Reason;
    ExpectWellFormed(Renamed.Image, Ssd);
    EXPECT_EQ(Renamed.Entry.FullName(), "T.BEE");
    SameData(Renamed.Image, "B", "T.BEE");
    EXPECT_EQ(FindEntry(ReadCatalogue(Renamed.Image, Ssd), "B"), nullptr);
    // A rename touches the catalogue and not the data, so the file still starts where B did.
    EXPECT_EQ(Entry(Renamed.Image, Ssd, "T.BEE").StartSector, 7u);
    // Its own name in other letters is no clash.
    const EditResult Cased = RenameFile(Image, Ssd, 0, "A", "a");
    ASSERT_TRUE(Cased.Done()) << Cased.Reason;
    // Looking up "A" finds the entry in either letter case, so the stored name has to be compared
    // to see that it changed.
    EXPECT_EQ(Entry(Cased.Image, Ssd, "A").Name, "a");

    const EditResult Locked = SetLocked(Image, Ssd, -1, "C", true);
    ASSERT_TRUE(Locked.Done()) << Locked.Reason;
    EXPECT_TRUE(Entry(Locked.Image, Ssd, "C").Locked);
    SameData(Locked.Image, "C", "C");
    // Locked, the file is refused to every change but unlocking.
    EXPECT_EQ(RenameFile(Locked.Image, Ssd, -1, "C", "D").Why, Refusal::Locked);
    EXPECT_EQ(DeleteFile(Locked.Image, Ssd, -1, "C").Why, Refusal::Locked);
    EXPECT_TRUE(RenameFile(Locked.Image, Ssd, -1, "C", "D", true).Done());
    // Locking it again changes no byte, not even the cycle number.
    EXPECT_EQ(SetLocked(Locked.Image, Ssd, -1, "C", true).Image, Locked.Image);
    const EditResult Unlocked = SetLocked(Locked.Image, Ssd, -1, "C", false);
    ASSERT_TRUE(Unlocked.Done());
    EXPECT_FALSE(Entry(Unlocked.Image, Ssd, "C").Locked);
    // The count is 2 because two edits changed the image, the lock and then the unlock.
    EXPECT_EQ(ReadCatalogue(Unlocked.Image, Ssd).Sides[0].Cycle, 2);

    // Removing leaves the other files' entries and sectors as they were.
    const EditResult Removed = DeleteFile(Image, Ssd, -1, "$.B");
    ASSERT_TRUE(Removed.Done()) << Removed.Reason;
    ExpectWellFormed(Removed.Image, Ssd);
    EXPECT_EQ(ReadCatalogue(Removed.Image, Ssd).Entries.size(), 2u);
    SameData(Removed.Image, "A", "A");
    SameData(Removed.Image, "C", "C");
    // Removing a file does not close the gap: B's sectors 7 to 11 become free and C stays at 12.
    EXPECT_EQ(Entry(Removed.Image, Ssd, "C").StartSector, 12u);

    // All five edits run on the first image while the array is filled, so none sees the result of
    // another. A missing file is worded in two ways: with no side named the message speaks of the
    // catalogue, and with side 0 named it begins with that side.
    const struct {
        const char* Case;
        EditResult Result;
        Refusal Why;
        const char* Says;
    } Refusals[] = {
        {"rename onto another file", RenameFile(Image, Ssd, -1, "A", "b"), Refusal::Exists,
         "side 0: \"$.B\" is there already"},
        {"rename to a name too long", RenameFile(Image, Ssd, -1, "A", "$.ABCDEFGH"),
         Refusal::BadName, "at most 7 characters"},
        {"rename a file not there", RenameFile(Image, Ssd, -1, "Z", "Y"), Refusal::NotFound,
         "no file \"Z\" in the catalogue"},
        {"remove on a side not there", DeleteFile(Image, Ssd, 1, "A"), Refusal::NoSuchSide,
         "only side 0"},
        {"lock a file not there", SetLocked(Image, Ssd, 0, "Z", true), Refusal::NotFound,
         "side 0: no file \"Z\""},
    };
    for (const auto& R : Refusals) {
        SCOPED_TRACE(R.Case);
        EXPECT_EQ(R.Result.Why, R.Why);
        EXPECT_THAT(R.Result.Reason, HasSubstr(R.Says));
        EXPECT_TRUE(R.Result.Image.empty());
    }
}

TEST(DiskWrite, BlankImagesHoldEmptyCataloguesOfTheirSize) {
    const struct {
        ImageLayout Layout;
        int Tracks;
        std::size_t Bytes;
        std::size_t Sides;
    } Cases[] = {
        {ImageLayout::SingleSided, 40, 102400, 1},
        {ImageLayout::SingleSided, 80, 204800, 1},
        {ImageLayout::DoubleSided, 80, 409600, 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Bytes);
        const EditResult R = BlankImage(C.Layout, "MY GAMES", 3, C.Tracks);
        ASSERT_TRUE(R.Done()) << R.Reason;
        EXPECT_EQ(R.Image.size(), C.Bytes);
        const Catalogue Cat = ReadCatalogue(R.Image, C.Layout);
        EXPECT_TRUE(Cat.Problems.empty());
        EXPECT_TRUE(Cat.Entries.empty());
        ASSERT_EQ(Cat.Sides.size(), C.Sides);
        for (std::size_t Side = 0; Side < C.Sides; ++Side) {
            EXPECT_EQ(Cat.Sides[Side].Title, "MY GAMES");
            EXPECT_EQ(Cat.Sides[Side].BootOption, 3);
            EXPECT_EQ(Cat.Sides[Side].DiscSectors, static_cast<std::uint32_t>(C.Tracks) * 10);
            // Two sectors of each side go to its catalogue, so 40 tracks of ten leave 398 free and
            // 80 tracks leave 798.
            EXPECT_EQ(FreeSectors(Cat, static_cast<int>(Side)),
                      static_cast<std::uint32_t>(C.Tracks) * 10 - 2);
        }
        // The last side takes a file that fills it, and no more.
        const int Last = static_cast<int>(C.Sides) - 1;
        // Leaving out the 512 bytes of the catalogue gives the exact room on one side: 102400 -
        // 512 = 101888 bytes, or 398 sectors. The image must not grow to take the file, and
        // afterwards even a single byte more is refused.
        const VOByteArray Fill = tools::CountingBytes((C.Bytes / C.Sides) - 512, 1);
        const EditResult Filled = PutFile(R.Image, C.Layout, Last, File("FULL", Fill));
        ASSERT_TRUE(Filled.Done()) << Filled.Reason;
        EXPECT_EQ(Filled.Image.size(), C.Bytes);
        ExpectWellFormed(Filled.Image, C.Layout);
        EXPECT_EQ(PutFile(Filled.Image, C.Layout, Last, File("MORE", {1})).Why, Refusal::SideFull);
    }
    // Each row has one bad value among good ones, so the message can only be about that one: a
    // title of 13 characters, a quote in the title, a boot option past 3, and a track count that
    // is neither 40 nor 80.
    for (const auto& [Title, Boot, Tracks, Says] :
         {std::tuple{"THIRTEEN CHAR", 0, 80, "at most 12"},
          {"QUOTE\"", 0, 80, "other than \""},
          {"T", 4, 80, "boot option is 0, 1, 2 or 3, not 4"},
          {"T", 0, 35, "40 or 80 tracks"}}) {
        const EditResult R = BlankImage(ImageLayout::SingleSided, Title, Boot, Tracks);
        EXPECT_EQ(R.Why, Refusal::BadValue);
        EXPECT_THAT(R.Reason, HasSubstr(Says));
    }
}

TEST(DiskWrite, InfLinesReadBack) {
    const InfRecord Record{"$.eO.GAME", 0x4990, 0x4990, 0x251, true};
    // The load address, exec address and length are each padded to six hex digits, so 0x251 is
    // written 000251, and the L at the end stands for the lock. The line is parsed below with its
    // newline still on it.
    EXPECT_EQ(InfLine(Record), "$.eO.GAME 004990 004990 000251 L\n");
    const auto Back = ParseInf(InfLine(Record));
    ASSERT_TRUE(Back);
    EXPECT_EQ(Back->Name, "$.eO.GAME");
    EXPECT_EQ(Back->Load, 0x4990u);
    EXPECT_EQ(Back->Length, 0x251u);
    EXPECT_TRUE(Back->Locked);
}

} // namespace
