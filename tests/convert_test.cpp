// The variant converter: rows of VariantPatternPairs, JMP and JSR
// relocation, the handler address tables, short files, and round trips.
#include "convert/Convert.h"
#include "convert/VariantPatternPairs.h"
#include "tools/DenseObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vo {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t HeaderSize = 240;
constexpr std::size_t ActionLow = 16;
constexpr std::size_t HitsLow = 80;

VOByteArray Converted(const VOByteArray& Data, std::uint8_t Direction) {
    VOByteArray Output;
    Convert(Output, Data, Direction);
    return Output;
}

// An object file with an all-zero header (no handlers) and the given code.
VOByteArray ObjectWithCode(const Bytes& Code) {
    VOByteArray Data(HeaderSize + Code.size(), 0);
    std::copy(Code.begin(), Code.end(), Data.begin() + HeaderSize);
    return Data;
}

Bytes CodeOf(const VOByteArray& Data) {
    return Bytes(Data.begin() + HeaderSize, Data.end());
}

void SetEntry(VOByteArray& Data, std::size_t LowAt, std::size_t Character, std::uint16_t Address) {
    Data[LowAt + Character] = static_cast<std::uint8_t>(Address & 0xFF);
    Data[LowAt + 32 + Character] = static_cast<std::uint8_t>(Address >> 8);
}

TEST(VariantPatternPairs, HoldsTheKitRowsInOrderThenTheKeyRows) {
    const auto& Rows = convert::VariantPatternPairs;
    ASSERT_EQ(Rows.size(), 60u);
    EXPECT_EQ(Rows[0].Base, "A9##8533A9##853420431DB0##");
    EXPECT_EQ(Rows[0].E, "A9##8533A9##853420E01CB0##");
    EXPECT_EQ(Rows[37].Base, "206418");
    EXPECT_EQ(Rows[37].E, "20FF18");
    EXPECT_EQ(Rows[57].Base, "A56430##");
    EXPECT_EQ(Rows[58].Base, "20CB18D0##");
    EXPECT_EQ(Rows[58].E, "20CB18D0##");
    EXPECT_EQ(Rows[59].Base, "20CB18F0##");
    EXPECT_EQ(Rows[59].E, "20CB18F0##");
}

struct CodeCase {
    const char* What;
    std::uint8_t Direction;
    Bytes In;
    Bytes Out;
};

// Each case is the whole code area of a file with an empty header, so the
// last bytes of a case are the last bytes of the file.
const std::vector<CodeCase> CodeCases = {
    {"JMP into the file", 0, {0x4C, 0xB0, 0x5B}, {0x4C, 0x80, 0x4A}},
    {"JSR into the file", 1, {0x20, 0x80, 0x4A}, {0x20, 0xB0, 0x5B}},
    {"JSR below 4400 wraps", 0, {0x20, 0x00, 0x10}, {0x20, 0xD0, 0xFE}},
    {"JMP near the top wraps", 1, {0x4C, 0xFF, 0xFF}, {0x4C, 0x2F, 0x11}},
    {"any direction but 0 is e to base", 7, {0x20, 0x80, 0x4A}, {0x20, 0xB0, 0x5B}},
    {"CHANCE",
     0,
     {0xA9, 0x05, 0x85, 0x33, 0xA9, 0x0A, 0x85, 0x34, 0x20, 0x43, 0x1D, 0xB0, 0x07},
     {0xA9, 0x05, 0x85, 0x33, 0xA9, 0x0A, 0x85, 0x34, 0x20, 0xE0, 0x1C, 0xB0, 0x07}},
    {"CHANGE by JMP",
     0,
     {0xA2, 0x05, 0xA0, 0x06, 0x4C, 0x82, 0x19},
     {0xA2, 0x05, 0xA0, 0x06, 0x4C, 0x9E, 0x19}},
    {"CHANGE by JMP, back",
     1,
     {0xA2, 0x05, 0xA0, 0x06, 0x4C, 0x9E, 0x19},
     {0xA2, 0x05, 0xA0, 0x06, 0x4C, 0x82, 0x19}},
    {"CREATE at the current position",
     0,
     {0xA0, 0x42, 0xA5, 0x1D, 0x4C, 0xEB, 0x19},
     {0xA0, 0x42, 0xA5, 0x1D, 0x4C, 0x07, 0x1A}},
    {"MOVE keeps its operand", 0, {0xA9, 0x07, 0x20, 0xAE, 0x19}, {0xA9, 0x07, 0x20, 0xCA, 0x19}},
    {"MOVE, back", 1, {0xA9, 0x07, 0x20, 0xCA, 0x19}, {0xA9, 0x07, 0x20, 0xAE, 0x19}},
    {"WESTOF", 0, {0x20, 0x9B, 0x18, 0xB0, 0x07}, {0x20, 0x36, 0x19, 0xB0, 0x07}},
    {"WESTOF, back", 1, {0x20, 0x36, 0x19, 0xB0, 0x07}, {0x20, 0x9B, 0x18, 0xB0, 0x07}},
    {"LOOK(F) is not moved by 4400", 0, {0x20, 0xEA, 0x17}, {0x20, 0x85, 0x18}},
    {"LOOK(N), back", 1, {0x20, 0xFF, 0x18}, {0x20, 0x64, 0x18}},
    {"CONTENTS steps over its 0x20", 0, {0xC9, 0x20, 0xD0, 0x05}, {0xC9, 0x20, 0xD0, 0x05}},
    {"UserFlag7 steps over its 0x20",
     0,
     {0xA5, 0x64, 0x30, 0x20, 0xE8, 0xE8},
     {0xA5, 0x64, 0x30, 0x20, 0xE8, 0xE8}},
    {"an unknown operand 0x20 is a JSR", 0, {0xA9, 0x20, 0xE8, 0xE8}, {0xA9, 0x20, 0xB8, 0xD7}},
    {"an unknown operand 0x20 is a JSR, back",
     1,
     {0xA9, 0x20, 0xE8, 0xE8},
     {0xA9, 0x20, 0x18, 0xFA}},
    {"KEY with BNE", 0, {0x20, 0xCB, 0x18, 0xD0, 0x05}, {0x20, 0xCB, 0x18, 0xD0, 0x05}},
    {"KEY with BEQ", 1, {0x20, 0xCB, 0x18, 0xF0, 0x05}, {0x20, 0xCB, 0x18, 0xF0, 0x05}},
    {"the KEY routine without its branch", 0, {0x20, 0xCB, 0x18, 0x60}, {0x20, 0x9B, 0x07, 0x60}},
    {"statements one after another",
     0,
     {0x20, 0xEA, 0x17, 0x4C, 0xB0, 0x5B, 0xE6, 0x10, 0x20, 0xC0, 0x5B, 0x60},
     {0x20, 0x85, 0x18, 0x4C, 0x80, 0x4A, 0xE6, 0x10, 0x20, 0x90, 0x4A, 0x60}},
    {"MOVE cut by the end of the file", 0, {0xA9, 0x07, 0x20, 0xAE}, {0xA9, 0x07, 0x20, 0xAE}},
    {"JMP with one operand byte", 0, {0x60, 0x4C, 0xB0}, {0x60, 0x4C, 0xB0}},
    {"JSR as the last byte", 1, {0x60, 0x20}, {0x60, 0x20}},
    {"EASTOF cut after its call is a plain JSR",
     0,
     {0x20, 0xA5, 0x18, 0x90},
     {0x20, 0x75, 0x07, 0x90}},
};

TEST(Convert, RewritesTheCodeArea) {
    for (const CodeCase& Case : CodeCases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(CodeOf(Converted(ObjectWithCode(Case.In), Case.Direction)), Case.Out);
    }
}

TEST(Convert, MovesHandlerAddressesFromTheCodeStartOnly) {
    struct TableCase {
        std::uint8_t Direction;
        std::size_t LowAt;
        std::size_t Character;
        std::uint16_t In;
        std::uint16_t Out;
    };
    const std::vector<TableCase> Cases = {
        {0, ActionLow, 0, 0x5BB0, 0x4A80}, {0, ActionLow, 1, 0x5BAF, 0x5BAF},
        {0, ActionLow, 2, 0x0000, 0x0000}, {0, HitsLow, 5, 0x4A80, 0x4A80},
        {0, HitsLow, 31, 0xFFFF, 0xEECF},  {1, ActionLow, 0, 0x4A80, 0x5BB0},
        {1, ActionLow, 1, 0x4A7F, 0x4A7F}, {1, HitsLow, 5, 0x5BB0, 0x6CE0},
        {1, HitsLow, 31, 0xFFFF, 0x112F},
    };
    for (const std::uint8_t Direction : {0, 1}) {
        SCOPED_TRACE(Direction);
        // A 240-byte file: a header and no code. Every byte that is not a
        // listed entry is 0x20, so the entries left alone read 0x2020, below
        // both code starts, and a stray walk over the header would show.
        VOByteArray In(HeaderSize, 0x20);
        VOByteArray Expected = In;
        for (const TableCase& Case : Cases) {
            if (Case.Direction == Direction) {
                SetEntry(In, Case.LowAt, Case.Character, Case.In);
                SetEntry(Expected, Case.LowAt, Case.Character, Case.Out);
            }
        }
        EXPECT_EQ(Converted(In, Direction), Expected);
    }
}

TEST(Convert, LeavesTableEntriesCutOffByAShortFileAsCopied) {
    // 120 bytes: the ACTION table is whole, the HITS table has high bytes
    // for characters 0 to 7 only.
    VOByteArray In(120, 0);
    for (std::size_t c = 0; c < 32; ++c) {
        In[ActionLow + c] = In[HitsLow + c] = 0xB0;
        In[ActionLow + 32 + c] = 0x5B;
        if (HitsLow + 32 + c < In.size())
            In[HitsLow + 32 + c] = 0x5B;
    }
    VOByteArray Expected = In;
    for (std::size_t c = 0; c < 32; ++c)
        SetEntry(Expected, ActionLow, c, 0x4A80);
    for (std::size_t c = 0; c < 8; ++c)
        SetEntry(Expected, HitsLow, c, 0x4A80);
    EXPECT_EQ(Converted(In, 0), Expected);
}

TEST(Convert, NeverWalksAHeaderCutShortOfTheCode) {
    // 200 bytes: all of both tables, then flag bytes that look like jumps.
    VOByteArray In(200, 0);
    for (std::size_t i = 144; i + 2 < In.size(); i += 3) {
        In[i] = 0x4C;
        In[i + 1] = 0xB0;
        In[i + 2] = 0x5B;
    }
    SetEntry(In, HitsLow, 3, 0x5BB0);
    VOByteArray Expected = In;
    SetEntry(Expected, HitsLow, 3, 0x4A80);
    EXPECT_EQ(Converted(In, 0), Expected);
}

TEST(Convert, OutputHasTheLengthOfTheInputWhateverItHeld) {
    std::mt19937 Rng(7);
    for (std::size_t Size = 0; Size <= 300; ++Size) {
        VOByteArray In(Size);
        for (auto& Byte : In)
            Byte = static_cast<std::uint8_t>(Rng());
        for (const std::uint8_t Direction : {0, 1}) {
            VOByteArray Output(17, 0xAA);
            Convert(Output, In, Direction);
            ASSERT_EQ(Output.size(), Size) << "direction " << int(Direction);
        }
    }
}

TEST(Convert, MayWriteOverItsOwnInput) {
    VOByteArray Data = ObjectWithCode({0xA9, 0x20, 0xE8, 0xE8, 0x20, 0xEA, 0x17, 0x4C, 0xB0, 0x5B});
    SetEntry(Data, ActionLow, 0, 0x5BB0);
    const VOByteArray Expected = Converted(Data, 0);
    Convert(Data, Data, 0);
    EXPECT_EQ(Data, Expected);
}

// Object files made only of rows of VariantPatternPairs (with random bytes
// under "##"), JMPs and JSRs into the file, and END (0x60), with handler
// addresses that are 0 or lie in the file. Converting such a file and
// converting the result back gives the original bytes: the walk stops at the
// same offsets both ways, because each column has at most one row that can
// match at an offset, so a row written in its target form is found again as
// the same row; an in-file JMP or JSR operand (at or above the code start in
// either variant) is never that of a row, since the kit's routines all lie
// far below; no row begins with 0x60; and moving by 4400 one way and back is
// exact modulo 65536, as is each handler address, which stays at or above
// the code start of the variant it is moved to.
VOByteArray MakeKnownCode(std::size_t Size, std::uint8_t Variant, std::mt19937& Rng) {
    const std::uint32_t LoadBase = Variant == 0 ? 0x5AC0 : 0x4990;
    auto InFileAddress = [&] {
        const std::size_t Offset = HeaderSize + Rng() % (Size - HeaderSize);
        return static_cast<std::uint16_t>(LoadBase + Offset);
    };
    VOByteArray Data(Size, 0x60);
    for (std::size_t i = 0; i < HeaderSize; ++i)
        Data[i] = static_cast<std::uint8_t>(Rng());
    for (const std::size_t LowAt : {ActionLow, HitsLow})
        for (std::size_t c = 0; c < 32; ++c)
            SetEntry(Data, LowAt, c, Rng() % 4 == 0 ? 0 : InFileAddress());

    const auto& Rows = convert::VariantPatternPairs;
    std::size_t P = HeaderSize;
    while (P < Size) {
        const std::size_t Kind = Rng() % (Rows.size() + 3);
        if (Kind < Rows.size()) {
            const std::string_view Form = Variant == 0 ? Rows[Kind].Base : Rows[Kind].E;
            if (P + Form.size() / 2 > Size)
                break;
            for (std::size_t k = 0; k < Form.size() / 2; ++k) {
                const std::string Item(Form.substr(2 * k, 2));
                Data[P + k] = Item == "##"
                                  ? static_cast<std::uint8_t>(Rng())
                                  : static_cast<std::uint8_t>(std::stoul(Item, nullptr, 16));
            }
            P += Form.size() / 2;
        } else if (Kind < Rows.size() + 2) {
            if (P + 3 > Size)
                break;
            const std::uint16_t Target = InFileAddress();
            Data[P] = Kind == Rows.size() ? 0x4C : 0x20;
            Data[P + 1] = static_cast<std::uint8_t>(Target & 0xFF);
            Data[P + 2] = static_cast<std::uint8_t>(Target >> 8);
            P += 3;
        } else {
            ++P; // END, already in place
        }
    }
    return Data;
}

TEST(Convert, RoundTripsCodeOfKnownStatementsAndInFileJumps) {
    std::mt19937 Rng(2024);
    for (const std::uint8_t Variant : {0, 1}) {
        for (const std::size_t Size : {241, 300, 1000, 5000, 40000}) {
            SCOPED_TRACE(testing::Message() << "variant " << int(Variant) << ", size " << Size);
            const VOByteArray Original = MakeKnownCode(Size, Variant, Rng);
            const VOByteArray Other = Converted(Original, Variant);
            EXPECT_NE(Other, Original);
            EXPECT_EQ(Converted(Other, Variant == 0 ? 1 : 0), Original);
        }
    }
}

// The dense generator writes each statement in the chosen variant's own form,
// with the same layout and operands for the same seed; converting one
// variant's file must give the other's.
TEST(Convert, TurnsADenseFileIntoItsOtherVariant) {
    for (const std::uint32_t Seed : {1u, 2u, 3u}) {
        for (const std::size_t Size : {240, 1000, 20000, 42000}) {
            SCOPED_TRACE(testing::Message() << "seed " << Seed << ", size " << Size);
            const VOByteArray Base = tools::MakeDenseObject(Size, BaseVariant, Seed);
            const VOByteArray E = tools::MakeDenseObject(Size, EVariant, Seed);
            EXPECT_EQ(Converted(Base, 0), E);
            EXPECT_EQ(Converted(E, 1), Base);
        }
    }
}

TEST(Convert, EmptyFileGivesEmptyOutput) {
    VOByteArray Output{1, 2, 3};
    Convert(Output, {}, 0);
    EXPECT_TRUE(Output.empty());
    Output = {1, 2, 3};
    Convert(Output, {}, 1);
    EXPECT_TRUE(Output.empty());
}

} // namespace
} // namespace vo
