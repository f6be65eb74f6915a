// Going to a label or a file offset in raw and tidied object listings.
#include "objects/Decompile.h"
#include "objects/ListingPlaces.h"
#include "tools/DenseObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vo {
namespace {

TEST(ListingPlacesTest, ReadsOffsetsAndTargets) {
    // The digits are read as hexadecimal in either case, after an optional "Label", "0x", "&" or
    // "$" and with spaces around them ignored. Eight digits still fit 32 bits; nine are turned
    // down, as is a prefix with no digits.
    const struct {
        const char* Text;
        std::optional<std::uint32_t> Offset;
    } Targets[] = {
        {"Label0123", 0x123},
        {"0123", 0x123},
        {"0x01aB", 0x1AB},
        {" &0100 ", 0x100},
        {"$FF", 0xFF},
        {" label00f0 ", 0xF0},
        {"LABEL0105", 0x105},
        {"FFFFC283", 0xFFFFC283},
        {"", std::nullopt},
        {"Label", std::nullopt},
        {"0x", std::nullopt},
        {"GOTO", std::nullopt},
        {"123456789", std::nullopt},
        {"12 34", std::nullopt},
    };
    for (const auto& T : Targets)
        EXPECT_EQ(PlaceOffset(T.Text), T.Offset) << T.Text;

    // Stricter than PlaceOffset: a statement line needs at least four upper-case digits, then a
    // colon and a space. "0F0: X" and "00F0:X" each miss one of these.
    EXPECT_EQ(StatementOffset("00F0: IF NOT EASTOF GOTO 0x00FA"), 0xF0u);
    EXPECT_EQ(StatementOffset("FFFFC283: 42"), 0xFFFFC283u);
    for (const char* NotStatement :
         {"  IF KEY", "NAME Character0", "0F0: X", "00f0: X", "LABEL Label0100", "00F0:X", ""})
        EXPECT_EQ(StatementOffset(NotStatement), std::nullopt) << NotStatement;
}

TEST(ListingPlacesTest, FindsLabelLinesThenStatementLines) {
    // Results are line indexes from 0. The GOTO at index 1 names the label too, but the LABEL line
    // at index 2 is the place.
    const Listing Tidied{"DEFINE ACTION", "  GOTO Label0111", "  LABEL Label0111", "  END"};
    EXPECT_EQ(FindPlace(Tidied, "Label0111"), 2u);
    EXPECT_EQ(FindPlace(Tidied, "0x111"), 2u);
    // A label has to match exactly: 0112 does not fall back to the label at 0111, unlike an offset
    // between two raw statements.
    EXPECT_EQ(FindPlace(Tidied, "Label0112"), std::nullopt);
    EXPECT_EQ(FindPlace(Tidied, "KEY"), std::nullopt);

    const Listing Raw{"DEFINE ACTION", "0100: IF NOT KEY GOTO 0x010B",
                      "0105: LOOK(F)", "010B: END",
                      "DEFINE HITS",   "0200: FLIP"};
    EXPECT_EQ(FindPlace(Raw, "010B"), 3u);
    EXPECT_EQ(FindPlace(Raw, "Label0105"), 2u);
    // 0x0107 lies between the statements at 0105 and 010B, so it belongs to the one at 0105.
    EXPECT_EQ(FindPlace(Raw, "0x0107"), 2u) << "the statement that holds the offset";
    EXPECT_EQ(FindPlace(Raw, "0101"), 1u);
    // Past the last statement of a handler nothing tells where it ends.
    EXPECT_EQ(FindPlace(Raw, "0x010C"), std::nullopt);
    EXPECT_EQ(FindPlace(Raw, "0300"), std::nullopt);
    // 00FF comes before the first statement, so no statement can hold it.
    EXPECT_EQ(FindPlace(Raw, "00FF"), std::nullopt);
}

// Every jump of a tidied listing of a dense object file leads to its label,
// and every statement of the raw listing is found at its own offset.
TEST(ListingPlacesTest, EveryJumpOfADecompiledFileHasItsPlace) {
    const VOByteArray Object = tools::MakeDenseObject(4096, BaseVariant);
    const Listing Raw = Decompile(Object, BaseVariant, false);
    std::size_t Statements = 0;
    for (std::size_t i = 0; i < Raw.size(); ++i) {
        const auto Offset = StatementOffset(Raw[i]);
        if (!Offset)
            continue;
        ++Statements;
        // The text before the colon is bare hexadecimal digits, a form that PlaceOffset accepts.
        const auto Place = FindPlace(Raw, Raw[i].substr(0, Raw[i].find(':')));
        ASSERT_TRUE(Place) << Raw[i];
        // Offsets are compared, not line indexes, so another line with the same offset would do as
        // well.
        EXPECT_EQ(StatementOffset(Raw[*Place]), Offset) << Raw[i];
    }
    // Without this the test would pass on a listing with no statements, since the loop would check
    // nothing.
    EXPECT_GT(Statements, 100u);

    const Listing Tidied = Decompile(Object, BaseVariant, true);
    std::size_t Jumps = 0;
    for (const std::string& Line : Tidied) {
        const std::size_t Goto = Line.find("GOTO Label");
        if (Goto == std::string::npos)
            continue;
        ++Jumps;
        // Adding 5 skips "GOTO " and keeps the label up to the end of the line, as in "Label0111".
        const std::string Name = Line.substr(Goto + 5);
        const auto Place = FindPlace(Tidied, Name);
        ASSERT_TRUE(Place) << Line;
        // The line is searched, not compared whole, because LABEL lines are indented.
        EXPECT_NE(Tidied[*Place].find("LABEL " + Name), std::string::npos) << Line;
    }
    EXPECT_GT(Jumps, 0u);
}

} // namespace
} // namespace vo
