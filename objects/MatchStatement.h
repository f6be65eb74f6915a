// Statement patterns of handler code and the matcher that turns one statement
// into a listing line. Internal to the object decoder; declared here so that
// tests can reach the tables and the matcher.
#pragma once

#include "common/Text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vo {

// A byte pattern and the statement text it stands for. The pattern is a text
// of two-character pairs, one per byte: two upper-case hex digits are a byte
// the code must hold, any other pair names an operand byte ("xx", "yy",
// "zz"). The template refers to an operand by a marker and its name:
//   #  decimal              $  "0x" and two hex digits (joined to an address)
//   &  "fp" and two hex digits (joined to a percentage)
//   £  colour name          *  direction letter
//   ^  bit count of a mask  %  relative branch target
//   !  bit number           @  position name
struct StatementPattern {
    std::string_view Pattern;
    std::string_view Template;
};

// Tried in this order at every statement start; the first row that matches
// wins.
inline constexpr std::array<StatementPattern, 105> StatementPatterns{{
    {"A9xx8533A9yy853420431DB0zz", "IF NOT CHANCE(&yy&xx) GOTO %zz"}, // 0
    {"A9xx8533A9yy853420E01CB0zz", "IF NOT CHANCE(&yy&xx) GOTO %zz"}, // 1
    {"A9xx8533A9yy853420431D90zz", "IF CHANCE(&yy&xx) GOTO %zz"},     // 2
    {"A9xx8533A9yy853420E01C90zz", "IF CHANCE(&yy&xx) GOTO %zz"},     // 3
    {"A2xxA0yy208219", "CHANGE(Character#xx,Character#yy)"},          // 4
    {"A2xxA0yy209E19", "CHANGE(Character#xx,Character#yy)"},          // 5
    {"A2xxA0yy4C8219", "CHANGE(Character#xx,Character#yy)"},          // 6
    {"A2xxA0yy4C9E19", "CHANGE(Character#xx,Character#yy)"},          // 7
    {"A0yyA9xx20EB19", "CREATE(Character#xx,@yy)"},                   // 8
    {"A0yyA9xx20541A", "CREATE(Character#xx,@yy)"},                   // 9
    {"A0yyA9xx20701A", "CREATE(Character#xx,@yy)"},                   // 10
    {"A0yyA9xx20071A", "CREATE(Character#xx,@yy)"},                   // 11
    {"A0yyA9xx4C701A", "CREATE(Character#xx,@yy)"},                   // 12
    {"A0yyA9xx4C071A", "CREATE(Character#xx,@yy)"},                   // 13
    {"A0yyA9xx4CEB19", "CREATE(Character#xx,@yy)"},                   // 14
    {"A0yyA9xx4C541A", "CREATE(Character#xx,@yy)"},                   // 15
    {"A0xxA51D20EB19", "CREATE(CONTENTS,@xx)"},                       // 16
    {"A0xxA51D4CEB19", "CREATE(CONTENTS,@xx)"},                       // 17
    {"A0xxA51D20071A", "CREATE(CONTENTS,@xx)"},                       // 18
    {"A0xxA51D4C071A", "CREATE(CONTENTS,@xx)"},                       // 19
    {"B15849409158", "FLIP"},                                         // 20
    {"A50E29xxD0yy", "IF NOT EVENT(^xx) GOTO %yy"},                   // 21
    {"A50E29xxF0yy", "IF EVENT(^xx) GOTO %yy"},                       // 22
    {"B1582940D0xx", "IF NOT STATE(0) GOTO %xx"},                     // 23
    {"B1582940F0xx", "IF NOT STATE(1) GOTO %xx"},                     // 24
    {"B15829BF9158", "STATE(0)"},                                     // 25
    {"B15809409158", "STATE(1)"},                                     // 26
    {"A56429xxD0yy", "IF UserFlag!xx GOTO %yy"},                      // 27
    {"A56429xxF0yy", "IF NOT UserFlag!xx GOTO %yy"},                  // 28
    {"A9xx20131C", "EFFECT(#xx)"},                                    // 29
    {"A9xx4C131C", "EFFECT(#xx)"},                                    // 30
    {"A9xx20221C", "EFFECT(#xx)"},                                    // 31
    {"A9xx4C221C", "EFFECT(#xx)"},                                    // 32
    {"A9xx20AE19", "MOVE(*xx)"},                                      // 33
    {"A9xx20CA19", "MOVE(*xx)"},                                      // 34
    {"A9xx4CAE19", "MOVE(*xx)"},                                      // 35
    {"A9xx4CCA19", "MOVE(*xx)"},                                      // 36
    {"A9xx20371B", "SCORE(#xx)"},                                     // 37
    {"A9xx4C371B", "SCORE(#xx)"},                                     // 38
    {"A9xx20511B", "SCORE(#xx)"},                                     // 39
    {"A9xx4C511B", "SCORE(#xx)"},                                     // 40
    {"A9xx201D1C", "SOUND(#xx)"},                                     // 41
    {"A9xx4C1D1C", "SOUND(#xx)"},                                     // 42
    {"A9xx202C1C", "SOUND(#xx)"},                                     // 43
    {"A9xx4C2C1C", "SOUND(#xx)"},                                     // 44
    {"20A51890xx", "IF NOT EASTOF GOTO %xx"},                         // 45
    {"20A518B0xx", "IF EASTOF GOTO %xx"},                             // 46
    {"203F1990xx", "IF NOT EASTOF GOTO %xx"},                         // 47
    {"203F19B0xx", "IF EASTOF GOTO %xx"},                             // 48
    {"20B31890xx", "IF NOT NORTHOF GOTO %xx"},                        // 49
    {"20B318B0xx", "IF NORTHOF GOTO %xx"},                            // 50
    {"204C1990xx", "IF NOT NORTHOF GOTO %xx"},                        // 51
    {"204C19B0xx", "IF NORTHOF GOTO %xx"},                            // 52
    {"20BD1890xx", "IF NOT SOUTHOF GOTO %xx"},                        // 53
    {"20BD18B0xx", "IF SOUTHOF GOTO %xx"},                            // 54
    {"20551990xx", "IF NOT SOUTHOF GOTO %xx"},                        // 55
    {"205519B0xx", "IF SOUTHOF GOTO %xx"},                            // 56
    {"209B1890xx", "IF NOT WESTOF GOTO %xx"},                         // 57
    {"209B18B0xx", "IF WESTOF GOTO %xx"},                             // 58
    {"20361990xx", "IF NOT WESTOF GOTO %xx"},                         // 59
    {"203619B0xx", "IF WESTOF GOTO %xx"},                             // 60
    {"20CB18D0xx", "IF NOT KEY GOTO %xx"},                            // 61
    {"20CB18F0xx", "IF KEY GOTO %xx"},                                // 62
    {"C9xxD0yy", "IF NOT CONTENTS Character#xx GOTO %yy"},            // 63
    {"C9xxF0yy", "IF CONTENTS Character#xx GOTO %yy"},                // 64
    {"A9xx8569", "FLASH(£xx)"},                                       // 65
    {"A949D0xx", "IF NOT HITBY(Character0) GOTO %xx"},                // 66
    {"A949F0xx", "IF HITBY(Character0) GOTO %xx"},                    // 67
    {"A549D0xx", "IF NOT HITBY(Character0) GOTO %xx"},                // 68
    {"A549F0xx", "IF HITBY(Character0) GOTO %xx"},                    // 69
    {"B15810xx", "IF NOT MOVING GOTO %xx"},                           // 70
    {"B15830xx", "IF MOVING GOTO %xx"},                               // 71
    {"A56410xx", "IF NOT UserFlag7 GOTO %xx"},                        // 72
    {"A56430xx", "IF UserFlag7 GOTO %xx"},                            // 73
    {"20EA17", "LOOK(F)"},                                            // 74
    {"208518", "LOOK(F)"},                                            // 75
    {"20EE17", "LOOK(R)"},                                            // 76
    {"208918", "LOOK(R)"},                                            // 77
    {"20F217", "LOOK(B)"},                                            // 78
    {"208D18", "LOOK(B)"},                                            // 79
    {"20F617", "LOOK(L)"},                                            // 80
    {"209118", "LOOK(L)"},                                            // 81
    {"200C18", "LOOK(NW)"},                                           // 82
    {"20A718", "LOOK(NW)"},                                           // 83
    {"201818", "LOOK(NE)"},                                           // 84
    {"20B318", "LOOK(NE)"},                                           // 85
    {"202618", "LOOK(SW)"},                                           // 86
    {"20C118", "LOOK(SW)"},                                           // 87
    {"203418", "LOOK(SE)"},                                           // 88
    {"20CF18", "LOOK(SE)"},                                           // 89
    {"204418", "LOOK(W)"},                                            // 90
    {"20DF18", "LOOK(W)"},                                            // 91
    {"205018", "LOOK(E)"},                                            // 92
    {"20EB18", "LOOK(E)"},                                            // 93
    {"205A18", "LOOK(S)"},                                            // 94
    {"20F518", "LOOK(S)"},                                            // 95
    {"206418", "LOOK(N)"},                                            // 96
    {"20FF18", "LOOK(N)"},                                            // 97
    {"4Cyyxx", "GOTO $xx$yy"},                                        // 98
    {"20yyxx", "GOTO $xx$yy"},                                        // 99
    {"E610", "KILLVARDEK"},                                           // 100
    {"A549", "IF HITBY"},                                             // 101
    {"A042", "UNKNOWN COMMAND"},                                      // 102
    {"A51D", "UNKNOWN COMMAND"},                                      // 103
    {"60", "END"},                                                    // 104
}};

struct OffsetName {
    std::uint8_t Value;
    std::string_view Name;
};

// Names of the position bytes of CREATE.
inline constexpr std::array<OffsetName, 13> OffsetNames{{
    {0x42, "curr"},
    {0x41, "W"},
    {0x43, "E"},
    {0x62, "S"},
    {0x22, "N"},
    {0xFF, "W"},
    {0x01, "E"},
    {0xE0, "N"},
    {0x20, "S"},
    {0x63, "SE"},
    {0x23, "NE"},
    {0x61, "SW"},
    {0x21, "NW"},
}};

inline constexpr std::array<std::string_view, 8> DirectionLetters{"E", "S", "W", "N",
                                                                  "F", "R", "B", "L"};

inline constexpr std::array<std::string_view, 8> ColourNames{"BLACK", "RED",     "GREEN", "YELLOW",
                                                             "BLUE",  "MAGENTA", "CYAN",  "WHITE"};

// Appends the prefix of a statement line: the file offset as upper-case hex
// with at least four digits, then ": ".
void AppendOffsetPrefix(std::string& Line, std::size_t Offset);

// Tries row Row of StatementPatterns at file offset Start. On a match sets
// Line to the statement line (the offset in at least four hex digits, ": ",
// the rendered template) and returns the pattern's length in bytes; jump
// targets are file offsets for the given load base. A row that would reach
// past the end of the data does not match. Without a match returns 0 and
// leaves Line as it was.
std::size_t MatchStatement(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                           std::size_t Start, std::size_t Row, std::string& Line);

// The same for the first row of StatementPatterns, in table order, that
// matches at Start.
std::size_t MatchFirstStatement(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                                std::size_t Start, std::string& Line);

// The same in parts, for a caller that keeps a statement as a record and
// makes its text later. The row of StatementPatterns that MatchFirstStatement
// takes at Start, or NoRow.
inline constexpr std::size_t NoRow = StatementPatterns.size();
std::size_t FirstMatchingRow(std::span<const std::uint8_t> Data, std::size_t Start);
// Whether some row of StatementPatterns begins with Byte. At a byte that no
// row begins with, FirstMatchingRow gives NoRow: the quick test before it.
inline constexpr std::array<bool, 256> RowsBeginWith = [] {
    std::array<bool, 256> Begins{};
    for (const StatementPattern& Row : StatementPatterns) {
        const int High = HexDigitValue(Row.Pattern[0]);
        const int Low = HexDigitValue(Row.Pattern[1]);
        if (High < 0 || Low < 0) // a row that begins with an operand begins with any byte
            Begins.fill(true);
        else
            Begins[static_cast<std::size_t>(High * 16 + Low)] = true;
    }
    return Begins;
}();
// The length in bytes of row Row's pattern.
std::size_t StatementLength(std::size_t Row);
// Appends the statement's text, the rendered template of row Row, which
// matches at Start, without the offset prefix.
void AppendStatementText(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                         std::size_t Start, std::size_t Row, std::string& Text);
// The room that WriteStatementText needs at Out: more than the longest text
// a row makes, as it writes some pieces a few characters past their end.
inline constexpr std::size_t StatementTextRoom = 128;
// Writes the statement's text, as AppendStatementText appends it, at Out;
// returns the end of the text.
char* WriteStatementText(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                         std::size_t Start, std::size_t Row, char* Out);
// Where the statement of row Row at Start jumps or branches to, as a file
// offset (below 0 for an address below the load base); nothing for a row
// without a jump.
std::optional<std::int64_t> StatementTarget(std::span<const std::uint8_t> Data,
                                            std::uint16_t LoadBase, std::size_t Start,
                                            std::size_t Row);

} // namespace vo
