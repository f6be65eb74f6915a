// The statement matcher: tables, every marker, joins, row order and the end
// of the data.
#include "objects/MatchStatement.h"
#include "objects/ObjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vo {
namespace {

// Start is both the offset handed to the matcher and the number of zero bytes put before the
// statement.
struct MatchCase {
    std::size_t Start;
    std::vector<std::uint8_t> Bytes;
    std::string Line;   // empty: no row matches
    std::size_t Length; // bytes consumed
};

// Places the bytes at Start in otherwise zero data that ends right after them.
std::vector<std::uint8_t> DataWith(std::size_t Start, const std::vector<std::uint8_t>& Bytes) {
    // Nothing follows the statement bytes, so a row that needs one byte more than the case
    // supplies would have to read past the end.
    std::vector<std::uint8_t> Data(Start, 0);
    Data.insert(Data.end(), Bytes.begin(), Bytes.end());
    return Data;
}

// Runs each case through the full table search. Base matters only where a row holds an absolute
// address; branch targets come from Start alone.
void ExpectMatches(const std::vector<MatchCase>& Cases, std::uint16_t Base) {
    for (const MatchCase& Case : Cases) {
        const auto Data = DataWith(Case.Start, Case.Bytes);
        // A marker text that no row can produce, so that a failed match which writes to Line
        // anyway is noticed below.
        std::string Line = "untouched";
        const std::size_t Length = MatchFirstStatement(Data, Base, Case.Start, Line);
        EXPECT_EQ(Length, Case.Length) << Case.Line;
        // On no match the output is taken as empty, which is how a case states that it expects
        // none.
        EXPECT_EQ(Length == 0 ? std::string() : Line, Case.Line);
        if (Length == 0) {
            EXPECT_EQ(Line, "untouched");
        }
    }
}

// The statement line by plain text replacement on the template, placeholder
// after placeholder and marker kind after marker kind, then the two joins:
// the literal reading that the matcher's compiled templates must agree with.
std::string ReplaceAllNoCase(const std::string& Text, const std::string& What,
                             const std::string& With) {
    // Lowering works byte by byte and keeps the length, so a position found in the lowered copy is
    // valid in the original text. The cast to unsigned char is needed because std::tolower is
    // undefined for negative values, and the two bytes of the pound sign are negative where char
    // is signed.
    const auto Lower = [](std::string S) {
        for (char& c : S)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return S;
    };
    const std::string Haystack = Lower(Text), Needle = Lower(What);
    std::string Result;
    std::size_t i = 0;
    // The search resumes after the replaced part of the source text, so inserted text is never
    // searched again and the loop ends even if With contains What.
    for (std::size_t At; (At = Haystack.find(Needle, i)) != std::string::npos; i = At + What.size())
        Result += Text.substr(i, At - i) + With;
    return Result + Text.substr(i);
}

// Digits is a minimum width, not a limit: 0x12345 with four digits still prints as 12345.
std::string HexText(std::uint64_t Value, int Digits) {
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%0*llX", Digits, static_cast<unsigned long long>(Value));
    return Buffer;
}

// A target before the start of the file is shown as its 32-bit two's complement. For example -124
// becomes 0xFFFFFF84, while 0x109 becomes 0x0109.
std::string TargetText(std::int64_t Offset) {
    return "0x" +
           (Offset < 0 ? HexText(static_cast<std::uint32_t>(Offset), 8) : HexText(Offset, 4));
}

// The text for one operand byte c under one marker. No value means that the placeholder stays in
// the line as written. BranchFrom is the offset just after the operand byte, from which a relative
// branch counts.
std::optional<std::string> RenderOperand(const std::string& Marker, std::uint8_t c,
                                         std::int64_t BranchFrom) {
    if (Marker == "#")
        return std::to_string(c);
    if (Marker == "$")
        return "0x" + HexText(c, 2);
    if (Marker == "&")
        return "fp" + HexText(c, 2);
    // These two bytes are the pound sign in UTF-8, which is why the markers are strings and not
    // single characters.
    if (Marker == "\xC2\xA3")
        return std::string(ColourNames[c % 8]);
    if (Marker == "*")
        return std::string(DirectionLetters[c % 8]);
    // Looks for a mask of n + 1 low bits set: 0x0F is (2 << 3) - 1 and gives 3, 0xFF gives 7. A
    // value of another shape, such as 0x02 or 0x00, falls through to 0.
    if (Marker == "^") {
        for (int n = 0; n < 8; ++n)
            if (c == (2 << n) - 1)
                return std::to_string(n);
        return "0";
    }
    // The byte is a signed displacement: from 0x124, 0xFA means 6 back and gives 0x011E, while
    // 0x7F goes forward to 0x01A3.
    if (Marker == "%")
        return TargetText(BranchFrom + (c < 128 ? c : c - 256));
    // Only a single set bit has a number, so 0x04 gives 2. Zero is shown as 0, and a value with
    // several bits such as 0x06 gives nothing, leaving "!xx" in the line.
    if (Marker == "!") {
        for (int n = 0; n < 8; ++n)
            if (c == (1 << n))
                return std::to_string(n);
        return c == 0 ? std::optional<std::string>("0") : std::nullopt;
    }
    // Only "@" is left at this point. A value that is not in the table gives nothing, so "@yy"
    // stays visible.
    for (const OffsetName& Entry : OffsetNames)
        if (Entry.Value == c)
            return std::string(Entry.Name);
    return std::nullopt;
}

// Turns two neighbouring bytes, each rendered as a two-character tag and two hex digits, into one
// 16-bit value with the first byte high. "0x5C0x00" is read as 0x5C00 and handed to Render.
std::string JoinPair(const std::string& Text, const std::string& Tag,
                     const std::function<std::string(int)>& Render) {
    const std::size_t At = Text.find(Tag);
    // A lone tag is left alone. A branch target such as "0x0109" at the end of the line is only
    // six characters long, so the length test rejects it before the second tag is compared.
    if (At == std::string::npos || At + 8 > Text.size() || Text.compare(At + 4, 2, Tag) != 0)
        return Text;
    const int Value = std::stoi(Text.substr(At + 2, 2), nullptr, 16) * 256 +
                      std::stoi(Text.substr(At + 6, 2), nullptr, 16);
    return ReplaceAllNoCase(Text, Text.substr(At, 8), Render(Value));
}

// 32768 stands for 100 percent. The value is rounded to hundredths of a percent, with ties going
// to the even number in the default rounding mode: 0x0400 is 312.5 hundredths and becomes 3.12%,
// 0x0C00 is 937.5 and becomes 9.38%.
std::string PercentageText(int Value) {
    const auto Hundredths = static_cast<int>(std::nearbyint(Value * 10000.0 / 32768.0));
    std::string Text = std::to_string(Hundredths / 100);
    if (Hundredths % 100 != 0) {
        Text += '.';
        Text += static_cast<char>('0' + Hundredths % 100 / 10);
        // A trailing zero is dropped, so 1250 hundredths read 12.5% and not 12.50%.
        if (Hundredths % 10 != 0)
            Text += static_cast<char>('0' + Hundredths % 10);
    }
    Text += '%';
    return Text;
}

// Gives the expected line for one row, assuming that the row's literal bytes are already present
// at Start. It does not check them, so callers first have to build data that fits the row.
std::string LiteralLine(const StatementPattern& Row, const std::vector<std::uint8_t>& Data,
                        std::uint16_t Base, std::size_t Start) {
    const std::string Pattern(Row.Pattern);
    std::string Text(Row.Template);
    // A pair of digits or capitals A to F is a fixed byte. Operand names are in lower case and so
    // never pass for hex.
    const auto IsLiteral = [](const std::string& Pair) {
        return std::all_of(Pair.begin(), Pair.end(),
                           [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); });
    };
    // Each pair of pattern characters stands for one data byte, so pair k describes the byte at
    // Start + k.
    for (std::size_t k = 0; 2 * k + 1 < Pattern.size(); ++k) {
        const std::string Name = Pattern.substr(2 * k, 2);
        if (IsLiteral(Name))
            continue;
        for (const std::string Marker : {"#", "$", "&", "\xC2\xA3", "*", "^", "%", "!", "@"}) {
            if (Text.find(Marker + Name) == std::string::npos)
                continue;
            // The offset after the operand is the branch origin, which is right because the
            // displacement is the last byte of a branch instruction. In the 13-byte CHANCE at
            // 0x100 it is byte 12, so counting starts at 0x10D and a displacement of 5 leads to
            // 0x0112.
            const auto Rendered =
                RenderOperand(Marker, Data[Start + k], static_cast<std::int64_t>(Start + k + 1));
            if (Rendered)
                Text = ReplaceAllNoCase(Text, Marker + Name, *Rendered);
            // The name for the current position is left unsaid: "CREATE(Character5,curr)" becomes
            // "CREATE(Character5)". This has to follow the replacement, since ",curr" appears only
            // once the operand is rendered.
            if (Marker == "@")
                Text = ReplaceAllNoCase(Text, ",curr", "");
        }
    }
    // The joins come last because they need both halves already rendered side by side. An address
    // loses the load base here and becomes a file offset, whereas branch targets were offsets from
    // the start.
    Text = JoinPair(Text, "0x", [&](int Address) { return TargetText(Address - Base); });
    Text = JoinPair(Text, "fp", PercentageText);
    return HexText(Start, 4) + ": " + Text;
}

// Spot checks at both ends and in between catch a row that was added, lost or moved. The order
// matters because the first matching row wins, and other tests address rows by index.
TEST(StatementTables, HoldTheRowsInOrder) {
    EXPECT_EQ(StatementPatterns.size(), 105u);
    EXPECT_EQ(StatementPatterns[0].Pattern, "A9xx8533A9yy853420431DB0zz");
    EXPECT_EQ(StatementPatterns[0].Template, "IF NOT CHANCE(&yy&xx) GOTO %zz");
    EXPECT_EQ(StatementPatterns[65].Template, "FLASH(\xC2\xA3xx)");
    // The low address byte comes first in the data and the high byte first in the template, so
    // "4Cyyxx" pairs with "$xx$yy".
    EXPECT_EQ(StatementPatterns[98].Pattern, "4Cyyxx");
    EXPECT_EQ(StatementPatterns[99].Template, "GOTO $xx$yy");
    EXPECT_EQ(StatementPatterns[104].Pattern, "60");
    EXPECT_EQ(StatementPatterns[104].Template, "END");
    ASSERT_EQ(OffsetNames.size(), 13u);
    EXPECT_EQ(OffsetNames[0].Value, 0x42);
    EXPECT_EQ(OffsetNames[0].Name, "curr");
    EXPECT_EQ(OffsetNames[12].Name, "NW");
    EXPECT_EQ(DirectionLetters[7], "L");
    EXPECT_EQ(ColourNames[5], "MAGENTA");
}

TEST(MatchStatement, RendersEveryMarker) {
    // Directions and colours wrap at eight, so 0x02 and 0x0A both give W and 0x09 gives the same
    // colour as 1. The last case shows that a start above 0xFFFF simply takes a fifth digit.
    ExpectMatches(
        {
            // "#" decimal, "*" direction letter (mod 8), "£" colour (mod 8).
            {0x100,
             {0xA2, 0x03, 0xA0, 0x07, 0x20, 0x82, 0x19},
             "0100: CHANGE(Character3,Character7)",
             7},
            {0x100, {0xA9, 0xFF, 0x20, 0x37, 0x1B}, "0100: SCORE(255)", 5},
            {0x100, {0xA9, 0x02, 0x20, 0xAE, 0x19}, "0100: MOVE(W)", 5},
            {0x100, {0xA9, 0x0A, 0x20, 0xAE, 0x19}, "0100: MOVE(W)", 5},
            {0x100, {0xA9, 0x09, 0x85, 0x69}, "0100: FLASH(RED)", 4},
            // "^" counts the bits of a low mask; anything else is 0.
            {0x100, {0xA5, 0x0E, 0x29, 0x0F, 0xD0, 0x03}, "0100: IF NOT EVENT(3) GOTO 0x0109", 6},
            {0x100, {0xA5, 0x0E, 0x29, 0x02, 0xD0, 0x03}, "0100: IF NOT EVENT(0) GOTO 0x0109", 6},
            {0x100, {0xA5, 0x0E, 0x29, 0x00, 0xF0, 0x03}, "0100: IF EVENT(0) GOTO 0x0109", 6},
            {0x100, {0xA5, 0x0E, 0x29, 0xFF, 0xD0, 0x03}, "0100: IF NOT EVENT(7) GOTO 0x0109", 6},
            // "!" bit number; two or more bits leave the reference as written.
            {0x100, {0xA5, 0x64, 0x29, 0x04, 0xD0, 0x03}, "0100: IF UserFlag2 GOTO 0x0109", 6},
            {0x100, {0xA5, 0x64, 0x29, 0x80, 0xF0, 0x03}, "0100: IF NOT UserFlag7 GOTO 0x0109", 6},
            {0x100, {0xA5, 0x64, 0x29, 0x00, 0xD0, 0x03}, "0100: IF UserFlag0 GOTO 0x0109", 6},
            {0x100, {0xA5, 0x64, 0x29, 0x06, 0xD0, 0x03}, "0100: IF UserFlag!xx GOTO 0x0109", 6},
            // "@" position name, ",curr" dropped, unknown positions stay.
            {0x100, {0xA0, 0x42, 0xA9, 0x05, 0x20, 0xEB, 0x19}, "0100: CREATE(Character5)", 7},
            {0x100, {0xA0, 0x41, 0xA9, 0x05, 0x20, 0xEB, 0x19}, "0100: CREATE(Character5,W)", 7},
            {0x100, {0xA0, 0x21, 0xA9, 0x05, 0x4C, 0x70, 0x1A}, "0100: CREATE(Character5,NW)", 7},
            {0x100, {0xA0, 0x00, 0xA9, 0x05, 0x20, 0xEB, 0x19}, "0100: CREATE(Character5,@yy)", 7},
            {0x100, {0xA0, 0x42, 0xA5, 0x1D, 0x20, 0xEB, 0x19}, "0100: CREATE(CONTENTS)", 7},
            {0x100, {0xA0, 0x63, 0xA5, 0x1D, 0x4C, 0x07, 0x1A}, "0100: CREATE(CONTENTS,SE)", 7},
            // "%" branch targets, forward and back.
            {0x120, {0xB1, 0x58, 0x10, 0x05}, "0120: IF NOT MOVING GOTO 0x0129", 4},
            {0x120, {0xB1, 0x58, 0x10, 0x7F}, "0120: IF NOT MOVING GOTO 0x01A3", 4},
            {0x120, {0xB1, 0x58, 0x10, 0xFA}, "0120: IF NOT MOVING GOTO 0x011E", 4},
            {0x120, {0xB1, 0x58, 0x10, 0x80}, "0120: IF NOT MOVING GOTO 0x00A4", 4},
            {0x100, {0xC9, 0x05, 0xD0, 0x03}, "0100: IF NOT CONTENTS Character5 GOTO 0x0107", 4},
            {0x100, {0x20, 0xCB, 0x18, 0xF0, 0x00}, "0100: IF KEY GOTO 0x0105", 5},
            // A branch below offset 0 and a statement start above 0xFFFF.
            {0x000, {0xB1, 0x58, 0x30, 0x80}, "0000: IF MOVING GOTO 0xFFFFFF84", 4},
            {0x12345, {0xE6, 0x10}, "12345: KILLVARDEK", 2},
        },
        BaseLoadBase);
}

// The branch opcode decides the wording, 0xB0 for IF NOT CHANCE and 0x90 for IF CHANCE. The
// displacement is always 5, so only the percentage varies. For 0x1000 it is 4096 * 10000 / 32768 =
// 1250 hundredths, or 12.5%.
TEST(MatchStatement, JoinsPercentagesRoundingHalfToEven) {
    // CHANCE's operand is the second loaded byte as high byte, the first as low.
    const auto Chance = [](std::uint8_t First, std::uint8_t Second, std::uint8_t Branch) {
        return std::vector<std::uint8_t>{0xA9, First, 0x85, 0x33, 0xA9,   Second, 0x85,
                                         0x34, 0x20,  0x43, 0x1D, Branch, 0x05};
    };
    ExpectMatches(
        {
            {0x100, Chance(0x00, 0x10, 0xB0), "0100: IF NOT CHANCE(12.5%) GOTO 0x0112", 13},
            {0x100, Chance(0x00, 0x40, 0x90), "0100: IF CHANCE(50%) GOTO 0x0112", 13},
            {0x100, Chance(0x00, 0x04, 0x90), "0100: IF CHANCE(3.12%) GOTO 0x0112", 13},
            {0x100, Chance(0x00, 0x0C, 0x90), "0100: IF CHANCE(9.38%) GOTO 0x0112", 13},
            {0x100, Chance(0x00, 0x80, 0x90), "0100: IF CHANCE(100%) GOTO 0x0112", 13},
            {0x100, Chance(0xFF, 0xFF, 0x90), "0100: IF CHANCE(200%) GOTO 0x0112", 13},
            {0x100, Chance(0x02, 0x00, 0x90), "0100: IF CHANCE(0.01%) GOTO 0x0112", 13},
            {0x100, Chance(0x01, 0x00, 0x90), "0100: IF CHANCE(0%) GOTO 0x0112", 13},
            {0x100, Chance(0x00, 0x00, 0x90), "0100: IF CHANCE(0%) GOTO 0x0112", 13},
            // 999.76 hundredths round up to a whole number, 10.07 to one digit.
            {0x100, Chance(0xCC, 0x0C, 0x90), "0100: IF CHANCE(10%) GOTO 0x0112", 13},
            {0x100, Chance(0x21, 0x00, 0x90), "0100: IF CHANCE(0.1%) GOTO 0x0112", 13},
            {0x100, Chance(0xCD, 0x00, 0x90), "0100: IF CHANCE(0.63%) GOTO 0x0112", 13},
        },
        BaseLoadBase);
}

// The same bytes 4C 00 5C are 0x5C00 - 0x5AC0 = 0x0140 as base and 0x5C00 - 0x4990 = 0x1270 as e.
// Jumps and calls both become GOTO with a file offset.
TEST(MatchStatement, JoinsAddressesForEitherLoadBase) {
    const std::vector<MatchCase> Jumps{
        {0x100, {0x4C, 0x00, 0x5C}, "0100: GOTO 0x0140", 3},
        {0x100, {0x20, 0xB0, 0x5B}, "0100: GOTO 0x00F0", 3},
    };
    ExpectMatches(Jumps, BaseLoadBase);
    ExpectMatches(
        {
            {0x100, {0x4C, 0x00, 0x5C}, "0100: GOTO 0x1270", 3},
            {0x100, {0x20, 0x80, 0x4A}, "0100: GOTO 0x00F0", 3},
            {0x100, {0x4C, 0xFF, 0xFF}, "0100: GOTO 0xB66F", 3},
        },
        ELoadBase);
    // A call below the load base that no earlier row claims: eight digits.
    ExpectMatches({{0x100, {0x20, 0x43, 0x1D}, "0100: GOTO 0xFFFFC283", 3},
                   {0x100, {0x4C, 0x00, 0x00}, "0100: GOTO 0xFFFFA540", 3}},
                  BaseLoadBase);
}

// A longer row takes the bytes only if all of it matches. 20 B3 18 followed by 0x90 is NORTHOF
// with five bytes, but followed by 0xEA it falls back to LOOK(NE) with three. The length matters
// as much as the text, since it says where the next statement would begin.
TEST(MatchStatement, EarlierRowWinsWhereRowsShareFirstBytes) {
    ExpectMatches(
        {
            {0x100, {0x20, 0xB3, 0x18, 0x90, 0x05}, "0100: IF NOT NORTHOF GOTO 0x010A", 5},
            {0x100, {0x20, 0xB3, 0x18, 0xEA}, "0100: LOOK(NE)", 3},
            {0x100, {0x20, 0xEA, 0x17}, "0100: LOOK(F)", 3},
            {0x100, {0xA5, 0x49, 0xD0, 0x02}, "0100: IF NOT HITBY(Character0) GOTO 0x0106", 4},
            {0x100, {0xA5, 0x49, 0xC9, 0x05, 0xD0, 0x03}, "0100: IF HITBY", 2},
            {0x100, {0xA0, 0x42, 0xA9, 0x05, 0x20, 0x00, 0x00}, "0100: UNKNOWN COMMAND", 2},
            {0x100, {0xA5, 0x1D, 0xC9, 0x05}, "0100: UNKNOWN COMMAND", 2},
            {0x100, {0xA9, 0x49, 0xF0, 0x01}, "0100: IF HITBY(Character0) GOTO 0x0105", 4},
            {0x100, {0xA9, 0x49, 0x85, 0x69}, "0100: FLASH(RED)", 4},
        },
        BaseLoadBase);
}

TEST(MatchStatement, RowsNeverReachPastTheEnd) {
    // The case without bytes starts exactly at the end of the data, which must give no match just
    // as a cut statement does.
    ExpectMatches(
        {
            {0x100, {0x60}, "0100: END", 1},
            {0x100, {0x4C, 0x00}, "", 0},
            // MOVE without its last byte; the shorter FLASH does not fit either.
            {0x100, {0xA9, 0x02, 0x20, 0xAE}, "", 0},
            // The 13-byte CHANCE cut short still leaves the shorter rows.
            {0x100,
             {0xA9, 0x00, 0x85, 0x33, 0xA9, 0x10, 0x85, 0x34, 0x20, 0x43, 0x1D, 0xB0},
             "",
             0},
            {0x100, {0xB1, 0x58, 0x10}, "", 0},
            {0x100, {0xA5, 0x49}, "0100: IF HITBY", 2},
            {0x100, {}, "", 0},
        },
        BaseLoadBase);
    std::string Line;
    const std::vector<std::uint8_t> Empty;
    EXPECT_EQ(MatchFirstStatement(Empty, BaseLoadBase, 0, Line), 0u);
    // Here the start lies beyond the end of empty data, and even the one-byte END row must be
    // refused. A bounds test that subtracted the start from the size would wrap around to a huge
    // number.
    EXPECT_EQ(MatchStatement(Empty, BaseLoadBase, 5, 104, Line), 0u);
}

// Trying the rows one by one is the reference: whatever MatchFirstStatement does to find a row
// faster, it must give the same length and text.
TEST(MatchStatement, IndexedSearchAgreesWithTableOrder) {
    // Bytes drawn mostly from the patterns' own opcodes so that many rows
    // come close to matching.
    constexpr std::uint8_t Pool[] = {0x20, 0x4C, 0xA9, 0xA0, 0xA2, 0xA5, 0xB1, 0x58, 0x29,
                                     0x85, 0x33, 0x34, 0x43, 0x1D, 0xB0, 0x90, 0xD0, 0xF0,
                                     0x18, 0x19, 0x1A, 0x1B, 0x1C, 0xEB, 0x49, 0xC9, 0x60,
                                     0xE6, 0x10, 0x64, 0x0E, 0x42, 0x40, 0xB3, 0x69, 0x07};
    // The seed is fixed and the output of std::mt19937 is set by the standard, so a failing Start
    // can be reproduced.
    std::mt19937 Random(7);
    std::vector<std::uint8_t> Data(4000);
    // About three bytes in four come from the pool and the rest are arbitrary, which also brings
    // in operand values that the pool lacks.
    for (auto& Byte : Data)
        Byte =
            Random() % 4 == 0 ? static_cast<std::uint8_t>(Random()) : Pool[Random() % sizeof Pool];
    for (std::uint16_t Base : {BaseLoadBase, ELoadBase}) {
        // Runs up to and including the end of the data, so cut statements and the empty remainder
        // are covered too.
        for (std::size_t Start = 0; Start <= Data.size(); ++Start) {
            std::string Expected;
            std::size_t ExpectedLength = 0;
            // Stops at the first row that reports a length. If none does, Expected stays empty,
            // and the comparison below then also requires both functions to leave their output
            // alone.
            for (std::size_t Row = 0; Row < StatementPatterns.size() && ExpectedLength == 0; ++Row)
                ExpectedLength = MatchStatement(Data, Base, Start, Row, Expected);
            std::string Line;
            ASSERT_EQ(MatchFirstStatement(Data, Base, Start, Line), ExpectedLength) << Start;
            EXPECT_EQ(Line, Expected);
        }
    }
}

// Each row is called by its own index, so rows that an earlier one would hide in a table search
// are checked as well.
TEST(MatchStatement, RendersEveryRowAsTheTemplateReads) {
    std::mt19937 Random(11);
    for (std::size_t Row = 0; Row < StatementPatterns.size(); ++Row) {
        const std::string_view Pattern = StatementPatterns[Row].Pattern;
        for (int Trial = 0; Trial < 600; ++Trial) {
            // The first half of the trials start at 0x100 or later, where a branch 128 back stays
            // inside the file. The second half start below 0x20, so that backward branches can go
            // below offset 0 and use the eight-digit form.
            const std::size_t Start = Trial < 300 ? 0x100 + Random() % 0x100 : Random() % 0x20;
            std::vector<std::uint8_t> Data(Start + Pattern.size() / 2);
            for (std::size_t k = 0; k < Pattern.size() / 2; ++k) {
                const std::string Pair(Pattern.substr(2 * k, 2));
                // std::isxdigit accepts lower-case letters too, so these are ruled out separately
                // to keep operand names from being read as bytes.
                const bool Literal = std::isxdigit(Pair[0]) && std::isxdigit(Pair[1]) &&
                                     !std::islower(Pair[0]) && !std::islower(Pair[1]);
                Data[Start + k] = Literal ? static_cast<std::uint8_t>(std::stoi(Pair, nullptr, 16))
                                          : static_cast<std::uint8_t>(Random());
            }
            // Alternating by trial gives both load bases an equal share of each range of starts.
            const std::uint16_t Base = Trial % 2 == 0 ? BaseLoadBase : ELoadBase;
            std::string Line;
            ASSERT_EQ(MatchStatement(Data, Base, Start, Row, Line), Pattern.size() / 2) << Row;
            ASSERT_EQ(Line, LiteralLine(StatementPatterns[Row], Data, Base, Start)) << Row;
        }
    }
}

TEST(MatchStatement, RendersEveryOperandValueAsTheTemplateReads) {
    // Each operand byte of each row through all 256 values, the other
    // operands fixed, so that no single value's text goes unchecked.
    for (std::size_t Row = 0; Row < StatementPatterns.size(); ++Row) {
        const std::string_view Pattern = StatementPatterns[Row].Pattern;
        // Far enough in that the longest backward branch stays above offset 0, so negative branch
        // targets are left to the random test.
        const std::size_t Start = 0x1F0;
        // The filler 0x42 is also the resting value of each operand; as a position it is the one
        // named "curr".
        std::vector<std::uint8_t> Data(Start + Pattern.size() / 2, 0x42);
        std::vector<std::size_t> Operands;
        for (std::size_t k = 0; k < Pattern.size() / 2; ++k) {
            const std::string Pair(Pattern.substr(2 * k, 2));
            if (std::all_of(Pair.begin(), Pair.end(),
                            [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }))
                Data[Start + k] = static_cast<std::uint8_t>(std::stoi(Pair, nullptr, 16));
            else
                Operands.push_back(k);
        }
        // One operand at a time keeps this at 256 values per operand instead of every combination.
        // Pairs that join into one number are thus tested with one half moving and the other at
        // 0x42.
        for (const std::size_t k : Operands) {
            for (int Value = 0; Value < 256; ++Value) {
                Data[Start + k] = static_cast<std::uint8_t>(Value);
                for (const std::uint16_t Base : {BaseLoadBase, ELoadBase}) {
                    std::string Line;
                    ASSERT_EQ(MatchStatement(Data, Base, Start, Row, Line), Pattern.size() / 2);
                    ASSERT_EQ(Line, LiteralLine(StatementPatterns[Row], Data, Base, Start))
                        << Row << " " << Value;
                }
            }
            // Puts the resting value back, so the next operand is tested against the same
            // surroundings and not against a leftover 0xFF.
            Data[Start + k] = 0x42;
        }
    }
}

} // namespace
} // namespace vo
