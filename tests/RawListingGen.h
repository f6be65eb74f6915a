// Generated raw object listings for checking the tidy step: character
// headers, statement lines with conditional and plain jumps forward, back,
// into the middle of statements and out of the code, hit tests, UNKNOWN
// COMMAND lines, unmatched bytes, DEFINE HITS, and (when asked) lines that
// no decompiled file holds but the tidy passes must still take as text.
#pragma once

#include "common/VOTypes.h"
#include "tools/Dice.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vo::gen {

using tools::Dice;

inline std::string Hex(std::uint32_t Value, int Digits = 4) {
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "%0*X", Digits, Value);
    return Buffer;
}

struct ListingShape {
    std::size_t Statements = 40; // statement lines, roughly
    std::size_t Characters = 2;  // character blocks
    bool Odd = true;             // lines no decompiled file holds
    std::uint32_t FirstOffset = 0x100;
    std::uint32_t LongestStatement = 6; // in bytes
};

// Fragments that odd lines are glued from: the words the passes look for,
// in both cases, and pieces of prefixes and jumps.
// clang-format off
inline constexpr std::array<std::string_view, 36> Fragments{
    "0100", "0105", "010", "01050", ": ", "IF ", "IF NOT ", " NOT", "NOT", "GOTO",
    " GOTO 0x", "0x", "0X", "goto", "if ", " not", "ENDIF", "ELSE", "LABEL", "LABEL ",
    "Label0105", "Label010", "HITBY", "CONTENTS", "IF HITBY", "UNKNOWN COMMAND", "COMMAND",
    "N CO", "DEFINE", "-", "NAME", "Author", " ", "X", ":", "1"};
// clang-format on

template <class Roll_> std::string OddLine(Roll_& Roll) {
    // Label lines are common among them, so that label names of every kind
    // meet the lines that may or may not hold them.
    std::string Line = Roll.OneIn(4) ? "LABEL " : "";
    const std::size_t Parts = Roll.Below(6);
    for (std::size_t k = 0; k < Parts; ++k)
        Line += Fragments[Roll.Below(Fragments.size())];
    return Line;
}

// One statement text; Offsets are the starts of all statements, so that
// jumps can land on them, and Here is this statement's place among them.
template <class Roll_>
std::string StatementText(Roll_& Roll, const std::vector<std::uint32_t>& Offsets, std::size_t Here,
                          bool Odd) {
    auto Target = [&]() -> std::string {
        const std::size_t Kind = Roll.Below(16);
        if (Kind < 8 && Here + 1 < Offsets.size()) // forward over a few statements
            return Hex(Offsets[std::min(Offsets.size() - 1, Here + 1 + Roll.Below(5))]);
        if (Kind < 11 && Here > 0) // back, as a loop does
            return Hex(Offsets[Here - 1 - Roll.Below(std::min<std::size_t>(Here, 8))]);
        if (Kind < 13) // into the middle of a statement
            return Hex(Offsets[Here] + 1 + static_cast<std::uint32_t>(Roll.Below(3)));
        if (Kind < 14) // out of the code
            return Hex(0xFF00 + static_cast<std::uint32_t>(Roll.Below(16)));
        if (Kind < 15) // a call below the load base, or past 64 KiB
            return Roll.OneIn(2) ? "FFFFC283" : Hex(Offsets[Here] * 16, 5);
        return Hex(Offsets[Roll.Below(Offsets.size())]);
    };
    static constexpr std::array<std::string_view, 7> Conditions{
        "KEY", "MOVING", "NORTHOF", "EVENT(3)", "UserFlag2", "CHANCE(12.5%)", "STATE(7)"};
    static constexpr std::array<std::string_view, 7> Plain{
        "FLIP", "LOOK(F)", "KILLVARDEK", "END", "MOVE(3)", "SCORE(10)", "CREATE(LOOKING,4)"};
    const std::string Condition(Conditions[Roll.Below(Conditions.size())]);
    switch (Roll.Below(Odd ? 14 : 12)) {
    case 0:
    case 1:
        return "IF NOT " + Condition + " GOTO 0x" + Target();
    case 2:
    case 3:
        return "IF " + Condition + " GOTO 0x" + Target();
    case 4:
    case 5:
        return "GOTO 0x" + Target();
    case 6:
        return Roll.OneIn(3) ? "IF CONTENTS Character5 GOTO 0x" + Target()
                             : "IF NOT CONTENTS Character" + std::to_string(Roll.Below(32)) +
                                   " GOTO 0x" + Target();
    case 7:
        return "UNKNOWN COMMAND";
    case 8:
        return Hex(static_cast<std::uint32_t>(Roll.Below(256)), 2);
    case 12:
        return "if " + Condition + " goto 0x" + Target() + (Roll.OneIn(2) ? " GOTO 0x" : "");
    case 13:
        return OddLine(Roll);
    default:
        return std::string(Plain[Roll.Below(Plain.size())]);
    }
}

// A raw listing: the author line, then character blocks whose handlers hold
// statement lines. A hit test is an IF HITBY line and the comparison after it.
// Roll is a Dice, or anything that answers Below and OneIn as it does.
template <class Roll_> Listing MakeRawListing(Roll_& Roll, const ListingShape& Shape) {
    std::vector<std::uint32_t> Offsets;
    std::uint32_t Offset = Shape.FirstOffset;
    for (std::size_t k = 0; k < Shape.Statements + 1; ++k) {
        Offsets.push_back(Offset);
        Offset += 1 + static_cast<std::uint32_t>(Roll.Below(Shape.LongestStatement));
    }
    Listing Lines{"Author: DENSE", std::string(40, '-')};
    std::size_t Here = 0;
    for (std::size_t c = 0; c < Shape.Characters; ++c) {
        if (c > 0)
            Lines.push_back(std::string(40, '-'));
        Lines.push_back("NAME Character" + std::to_string(c));
        Lines.push_back("DEFINE TYPE");
        if (Roll.OneIn(2))
            Lines.push_back("Solid");
        if (Roll.OneIn(3))
            Lines.push_back("UserFlag" + std::to_string(Roll.Below(8)));
        if (Roll.OneIn(6))
            continue; // a character without handlers
        Lines.push_back(Roll.OneIn(5) ? "DEFINE HITS" : "DEFINE ACTION");
        // A character without handlers leaves its share to the next one.
        const std::size_t Last = (c + 1) * Shape.Statements / Shape.Characters;
        for (; Here < Last; ++Here) {
            if (Roll.OneIn(25))
                Lines.push_back("DEFINE HITS");
            // Now and then the same offset is listed again, as when a
            // statement runs past the end of its character's code.
            const std::size_t At = Here > 0 && Roll.OneIn(30) ? Here - 1 : Here;
            if (Roll.OneIn(12)) {
                Lines.push_back(Hex(Offsets[At]) + ": IF HITBY");
                if (Roll.OneIn(4))
                    continue; // IF HITBY with no comparison after it
            }
            if (Shape.Odd && Roll.OneIn(20)) {
                // A label line already in the raw listing, or any glued text.
                const std::size_t Near = std::min(Offsets.size() - 1, At + Roll.Below(6));
                Lines.push_back(Roll.OneIn(2) ? "LABEL Label" + Hex(Offsets[Near]) : OddLine(Roll));
                continue;
            }
            Lines.push_back(Hex(Offsets[At]) + ": " + StatementText(Roll, Offsets, At, Shape.Odd));
        }
    }
    return Lines;
}

} // namespace vo::gen
