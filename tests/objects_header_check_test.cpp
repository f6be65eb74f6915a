// The look at an object file's header: cut short, addresses past the end,
// and which variant the handler addresses fit, on hand-made headers.
#include "objects/HeaderCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// An object file of Size bytes with the given handler addresses; zero bytes
// everywhere else.
struct Handler {
    int Character;
    HandlerTable Table;
    // A load address, not a file offset: the file offset is this minus the load base of the
    // variant the file is read as.
    std::uint16_t Address;
};

// The buffer is first made at least a whole header long, so that writing a handler slot stays
// inside it even when Size is smaller. Only then is it cut to Size, which may drop slots that were
// just written.
VOByteArray ObjectFile(std::size_t Size, std::initializer_list<Handler> Handlers) {
    VOByteArray Data(std::max(Size, ObjectHeaderSize), 0);
    for (const Handler& H : Handlers)
        SetHandlerAddress(Data, H.Table, H.Character, H.Address);
    Data.resize(Size);
    return Data;
}

// The sentences said of a header, and the faults they are about.
std::vector<std::string> Texts(const HeaderFindings& F) {
    std::vector<std::string> Out;
    for (const HeaderWarning& W : DescribeFindings(F))
        Out.push_back(W.Text);
    return Out;
}

// Keeps the order of DescribeFindings and drops the wording, so a test can check which faults are
// reported apart from how they are phrased.
std::vector<HeaderFault> Faults(const HeaderFindings& F) {
    std::vector<HeaderFault> Out;
    for (const HeaderWarning& W : DescribeFindings(F))
        Out.push_back(W.Fault);
    return Out;
}

constexpr auto Action = HandlerTable::Action;
constexpr auto Hits = HandlerTable::Hits;

// Both ends of the range are tested for both load bases. With base 0x5AC0, address 0x5BB0 is
// offset 240, the first code byte, and 0x5BAF is offset 239, still header. Offset 299 is the last
// byte of 300, so offset 300 no longer fits. With base 0x4990, the same 0x5BB0 is offset 4640, far
// past the end.
TEST(HeaderCheckTest, AHandlerFitsFromTheCodeStartToTheLastByte) {
    // 300 bytes: code at offsets 240 to 299.
    const struct {
        std::uint16_t Address;
        Variant V;
        bool Fits;
    } Cases[] = {
        {0x5BB0, Variant::Base, true},       {0x5BAF, Variant::Base, false},
        {0x5AC0 + 299, Variant::Base, true}, {0x5AC0 + 300, Variant::Base, false},
        {0x4A80, Variant::E, true},          {0x4A7F, Variant::E, false},
        {0x4990 + 299, Variant::E, true},    {0x5BB0, Variant::E, false},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(HandlerFits(Case.Address, 300, Case.V), Case.Fits) << std::hex << Case.Address;
}

// One handler that fits neither variant, such as 0x0100, is enough to withhold an answer. In the
// 5000-byte file 0x5BB0 fits both, and the added 0x6E00 decides: it is offset 4928 as base, inside
// the file, but offset 9328 as e.
TEST(HeaderCheckTest, TellsTheVariantOnlyWhenAllHandlersFitJustOne) {
    const struct {
        VOByteArray Data;
        std::optional<Variant> Told;
    } Cases[] = {
        {ObjectFile(400, {{0, Action, 0x5BB0}, {0, Hits, 0x5BC0}, {5, Action, 0x5C00}}),
         Variant::Base},
        {ObjectFile(400, {{0, Action, 0x4A80}, {3, Hits, 0x4AFF}}), Variant::E},
        {ObjectFile(400, {}), std::nullopt},                                         // no handler
        {ObjectFile(400, {{0, Action, 0x4A80}, {1, Action, 0x5BB0}}), std::nullopt}, // mixed
        {ObjectFile(400, {{0, Action, 0x5BB0}, {1, Action, 0x0100}}), std::nullopt}, // a stray
        // 5000 bytes: 0x5BB0 is offset 240 as base and offset 4640 as e.
        {ObjectFile(5000, {{0, Action, 0x5BB0}}), std::nullopt},
        {ObjectFile(5000, {{0, Action, 0x5BB0}, {1, Action, 0x6E00}}), Variant::Base},
    };
    for (std::size_t i = 0; i < std::size(Cases); ++i)
        EXPECT_EQ(VariantFromHandlers(Cases[i].Data), Cases[i].Told) << "case " << i;
}

TEST(HeaderCheckTest, AWellFormedFileHasNothingToSay) {
    // 0x5BB0 and 0x5BC0 are offsets 240 and 256 as base, both within the 400 bytes.
    const VOByteArray Data = ObjectFile(400, {{0, Action, 0x5BB0}, {0, Hits, 0x5BC0}});
    const HeaderFindings F = CheckHeader(Data, Variant::Base);
    EXPECT_FALSE(F.Short);
    EXPECT_EQ(F.Handlers, 2);
    EXPECT_THAT(F.PastEnd, IsEmpty());
    EXPECT_THAT(Texts(F), IsEmpty());
    // No handler at all is no fault either.
    EXPECT_THAT(Texts(CheckHeader(ObjectFile(240, {}), Variant::E)), IsEmpty());
}

TEST(HeaderCheckTest, AnEFileReadAsBaseSaysWhichVariantFits) {
    // Read as base, both addresses lie below the code start rather than past the end, so the
    // variant sentence is the only one expected.
    const VOByteArray Data = ObjectFile(400, {{0, Action, 0x4A80}, {2, Hits, 0x4AA0}});
    const HeaderFindings F = CheckHeader(Data, Variant::Base);
    ASSERT_EQ(F.FitsOnly, Variant::E);
    EXPECT_THAT(Faults(F), ElementsAre(HeaderFault::OtherVariant));
    EXPECT_THAT(Texts(F),
                ElementsAre("its handler addresses fit the e variant, not the base variant it is "
                            "read as: all 2 handlers point into its code only when it is loaded "
                            "at 0x4990"));
}

TEST(HeaderCheckTest, ABaseFileReadAsEPointsPastTheEndButTheOtherVariantExplainsIt) {
    const VOByteArray Data = ObjectFile(400, {{0, Action, 0x5BB0}});
    const HeaderFindings F = CheckHeader(Data, Variant::E);
    // The finding is still recorded, since 0x5BB0 is offset 4640 as e in a file of 400 bytes. Only
    // its sentence is left out, because the wrong variant already accounts for it.
    ASSERT_EQ(F.PastEnd.size(), 1u);
    EXPECT_THAT(Faults(F), ElementsAre(HeaderFault::OtherVariant));
    const std::vector<std::string> Said = Texts(F);
    // Asserted rather than expected, because the next line indexes the first element.
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_THAT(Said[0], HasSubstr("its one handler points into its code only when it is loaded "
                                   "at 0x5AC0"));
}

// Offsets are the address minus 0x5AC0, so 0x6000 gives 0x0540. The sentence takes the ACTION
// addresses before the HITS ones, each in character order, and names three; character 9's HITS
// address becomes the "1 more".
TEST(HeaderCheckTest, AddressesPastTheEndAreNamedAFewAtATime) {
    const VOByteArray Data = ObjectFile(300, {{0, Action, 0x5BB0},
                                              {1, Action, 0x6000},
                                              {1, Hits, 0x6010},
                                              {4, Action, 0x6100},
                                              {9, Hits, 0x7000},
                                              {10, Action, 0x1000}});
    const HeaderFindings F = CheckHeader(Data, Variant::Base);
    // 0x5BB0 fits base while the others fit neither variant, so no single variant explains the
    // file and the past-the-end sentence is kept.
    EXPECT_EQ(F.FitsOnly, std::nullopt);
    ASSERT_EQ(F.PastEnd.size(), 4u); // 0x1000 lies below the code start: no handler
    EXPECT_THAT(Faults(F), ElementsAre(HeaderFault::PastEnd));
    EXPECT_THAT(Texts(F),
                ElementsAre("4 handler addresses point past the end of the file (300 bytes): "
                            "character 1 ACTION 0x6000 (offset 0x0540), character 4 ACTION "
                            "0x6100 (offset 0x0640), character 1 HITS 0x6010 (offset 0x0550) and "
                            "1 more; the code there is not listed"));
}

TEST(HeaderCheckTest, AFileShorterThanItsHeader) {
    for (const std::size_t Size : {0u, 16u, 239u}) {
        const HeaderFindings F = CheckHeader(VOByteArray(Size, 0), Variant::Base);
        EXPECT_TRUE(F.Short) << Size;
        ASSERT_EQ(Texts(F).size(), 1u) << Size;
        EXPECT_THAT(Texts(F)[0], HasSubstr("shorter than the 240-byte header"));
    }
    // A cut header whose first address tables are there still has its handlers read.
    VOByteArray Cut = ObjectFile(240, {{0, Action, 0x6000}});
    // At 100 bytes the slot of character 0 survives the cut. Two sentences are then due, the short
    // file first and the stray address second.
    Cut.resize(100);
    EXPECT_THAT(Texts(CheckHeader(Cut, Variant::Base)),
                ElementsAre("only 100 bytes, shorter than the 240-byte header of an object file",
                            HasSubstr("1 handler address points past the end of the file "
                                      "(100 bytes): character 0 ACTION 0x6000")));
    // Exactly 240 bytes is a complete header with no code behind it, which does not count as
    // short.
    EXPECT_FALSE(CheckHeader(VOByteArray(240, 0), Variant::Base).Short);
}

} // namespace
} // namespace vo
