// The index of MMB files made by the test writer, and discs put back into
// their places.
#include "disk/Catalogue.h"
#include "disk/Mmb.h"
#include "tools/DiscImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace vo;
using namespace vo::disk;
using testing::HasSubstr;

// Makes a one-sided image holding a single 700-byte file. Fill sets where that file's counting
// bytes begin, so discs made with different values can be told apart by their data as well as by
// their titles.
VOByteArray Disc(const std::string& Title, std::uint8_t Fill) {
    return tools::MakeDiscImage(
        {{'T', "GAME", 0x1900, 0x1900, tools::CountingBytes(700, Fill), 0, false}},
        {.TracksPerSide = 80, .Title = Title});
}

TEST(DiskMmb, TheIndexTellsEachDiscsTitleAndState) {
    // The second list holds the four start discs. 300 and 510 do not fit in one byte, so reading
    // them back also checks their high bits.
    const VOByteArray File = tools::MakeMmbFile({{"GAMES", 0x0F, Disc("GAMES", 1)},
                                                 {"READ ONLY", 0x00, Disc("READ ONLY", 2)},
                                                 {"", 0xF0, {}},
                                                 {"BROKEN", 0xFF, {}},
                                                 {"TWELVE CHARS", 0x42, {}}},
                                                {3, 300, 0, 510});
    // Only the index bytes are handed over, with the size of the whole file beside them. The five
    // discs expected below must therefore be counted from that size, not from the bytes in hand.
    const MmbIndex Index = ReadMmbIndex(std::span(File).first(MmbIndexSize), File.size());
    EXPECT_EQ(Index.StartDiscs, (std::array<int, 4>{3, 300, 0, 510}));
    const struct {
        const char* Title;
        MmbState State;
        const char* Read;  // why it cannot be read, or ""
        const char* Write; // why it cannot be written, or ""
    } Expected[] = {
        {"GAMES", MmbState::Unlocked, "", ""},
        {"READ ONLY", MmbState::Locked, "", "disc 1 is locked in the MMB file's index"},
        {"", MmbState::Unformatted, "disc 2 is unformatted", "disc 2 is unformatted"},
        {"BROKEN", MmbState::Invalid, "disc 3 is marked invalid", "disc 3 is marked invalid"},
        // A state byte of no meaning is an invalid disc.
        {"TWELVE CHARS", MmbState::Invalid, "disc 4 is marked invalid", "marked invalid"},
    };
    ASSERT_EQ(Index.Discs.size(), std::size(Expected));
    for (std::size_t i = 0; i < std::size(Expected); ++i) {
        SCOPED_TRACE(i);
        const MmbDisc& D = Index.Discs[i];
        EXPECT_EQ(D.Number, static_cast<int>(i));
        EXPECT_EQ(D.Title, Expected[i].Title);
        EXPECT_EQ(D.State, Expected[i].State);
        // Each disc is asked about twice, since the answer can depend on the purpose: READ ONLY
        // may be read but not written, while an unformatted or invalid disc is refused both ways.
        for (const bool Writing : {false, true}) {
            const auto Why = MmbDiscRefusal(Index, static_cast<int>(i), Writing);
            const std::string Says = Writing ? Expected[i].Write : Expected[i].Read;
            if (Says.empty())
                EXPECT_FALSE(Why) << *Why;
            else
                EXPECT_THAT(Why.value_or(""), HasSubstr(Says));
        }
    }
    // Two limits are told apart. Disc 5 is a number the index could hold, but this file ends after
    // disc 4; 511 is past the last number of any MMB file, 510.
    EXPECT_THAT(MmbDiscRefusal(Index, 5, false).value_or(""),
                HasSubstr("disc 5: the file holds discs 0 to 4"));
    EXPECT_THAT(MmbDiscRefusal(Index, 511, false).value_or(""), HasSubstr("discs 0 to 510"));
    EXPECT_EQ(MmbStateName(MmbState::Unformatted), "unformatted");

    // A record written by the index's own writer reads back.
    VOByteArray Rewritten = File;
    SetMmbRecord(Rewritten, 2, "NEW DISC", MmbLockedByte);
    const MmbDisc Two = ReadMmbIndex(Rewritten, Rewritten.size()).Discs[2];
    EXPECT_EQ(Two.Title, "NEW DISC");
    EXPECT_EQ(Two.State, MmbState::Locked);
    // Records are 16 bytes each after a 16-byte start, so record 2 fills bytes 48 to 63. From byte
    // 64 on, the later records and all disc data must be unchanged.
    EXPECT_TRUE(std::equal(File.begin() + 16 * 4, File.end(), Rewritten.begin() + 16 * 4));
    // A file that ends inside a disc's place holds the discs before it.
    EXPECT_EQ(ReadMmbIndex(File, MmbIndexSize + 2 * MmbDiscSize - 1).Discs.size(), 1u);
}

TEST(DiskMmb, ADiscPutBackChangesItsPlaceAlone) {
    const VOByteArray File = tools::MakeMmbFile(
        {{"A", 0x0F, Disc("A", 1)}, {"B", 0x0F, Disc("B", 2)}, {"C", 0x0F, Disc("C", 3)}});
    const VOByteArray One = MmbDiscBytes(File, 1);
    ASSERT_EQ(One.size(), MmbDiscSize);
    const Catalogue Cat = ReadCatalogue(One, ImageLayout::SingleSided);
    EXPECT_TRUE(Cat.Problems.empty());
    EXPECT_EQ(Cat.Sides.at(0).Title, "B");
    ASSERT_EQ(Cat.Entries.size(), 1u);
    EXPECT_EQ(ReadEntryData(One, ImageLayout::SingleSided, Cat.Entries[0]),
              tools::CountingBytes(700, 2));

    // A shorter image fills the rest of the place with zeros.
    const VOByteArray Short = Disc("NEW", 9);
    std::string Why;
    const auto Placed = PlaceMmbDisc(File, 1, Short, Why);
    ASSERT_TRUE(Placed) << Why;
    ASSERT_EQ(Placed->size(), File.size());
    // Start and End bound the place of disc 1. The bytes compared before Start include the index,
    // so its record still says "B" although the disc now there is titled "NEW".
    const auto Start = static_cast<std::ptrdiff_t>(MmbDiscOffset(1));
    const auto End = static_cast<std::ptrdiff_t>(MmbDiscOffset(2));
    EXPECT_TRUE(std::equal(File.begin(), File.begin() + Start, Placed->begin()));
    EXPECT_TRUE(std::equal(File.begin() + End, File.end(), Placed->begin() + End));
    VOByteArray Expected = Short;
    Expected.resize(MmbDiscSize, 0);
    EXPECT_EQ(MmbDiscBytes(*Placed, 1), Expected);

    // One byte over the limit is enough to be refused: 80 tracks of 10 sectors of 256 bytes make
    // 204800.
    EXPECT_FALSE(PlaceMmbDisc(File, 1, VOByteArray(MmbDiscSize + 1, 0), Why));
    EXPECT_THAT(Why, HasSubstr("more than the 204800 of a disc's place"));
    // The file holds discs 0 to 2, so 3 is the first number without a place; putting a disc there
    // is refused and does not lengthen the file.
    EXPECT_FALSE(PlaceMmbDisc(File, 3, Short, Why));
    EXPECT_THAT(Why, HasSubstr("disc 3: the file does not hold it whole"));
}

} // namespace
