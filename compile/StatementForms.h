// The byte forms of one statement text: the rows of StatementPatterns whose
// template writes it, read backwards. Internal to the compile step; declared
// here for its tests.
#pragma once

#include "common/VOTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vo::compile {

inline constexpr std::size_t MostStatementBytes = 13;

// A statement's bytes as one row of StatementPatterns writes them. For a
// conditional jump the last byte is the branch displacement, left 0 here.
struct StatementForm {
    std::size_t Row = 0;
    std::size_t Length = 0;
    std::array<std::uint8_t, MostStatementBytes> Bytes{};
    // The text names an operand it could not show ("UserFlag!xx", "@yy"):
    // the byte is only known from the file the listing came from.
    bool Unrendered = false;
    std::span<const std::uint8_t> Code() const { return {Bytes.data(), Length}; }
};

enum class Shape : std::uint8_t {
    Plain,    // a statement that runs on to the next
    Branch,   // IF c GOTO target: its template ends in " GOTO %.."
    TailCall, // a call that ends its handler: the jump form where it has one
};

struct FormChoice {
    bool Found = false;
    StatementForm Form;
    // Why no form was found: a value out of range, or no row writes the
    // text (then with the nearest statement it looks like).
    std::string Problem;
    // For a text no row writes: the nearest row's text, its operands named
    // ("SCORE(n)"); empty for a value out of range.
    std::string Nearest;
};

// The canonical form of Text for variant V: that variant's rows only; a
// call's JSR form (its JMP form as a TailCall where there is one); then the
// shortest; then table order, for the e variant the order of the base
// variant's counterparts. The loads of 0x49 as a constant (LDA #0x49) and of
// 0x42 into Y alone are never chosen: the kit loads the hit value from 0x49
// and writes UNKNOWN COMMAND as the load of the contents (A5 1D). For a
// Branch, Text is the condition part: "IF NOT KEY".
FormChoice ChooseForm(std::string_view Text, Variant V, Shape Wanted);

// Whether row Row of StatementPatterns may stand in a file of variant V: a row
// that calls a routine of the other variant may not.
bool RowFitsVariant(std::size_t Row, Variant V);

// The row of the other variant with the same text and bytes but the other
// variant's routine, or Row itself when the row fits both.
std::size_t CounterpartRow(std::size_t Row);

// The row's literal bytes written over Bytes (operands kept).
void PutRowLiterals(std::size_t Row, std::span<std::uint8_t> Bytes);

// The row the statement matcher takes at Start: the first of
// StatementPatterns, in table order, whose literal bytes stand there within
// the data. Nothing when none does (an unmatched byte).
std::optional<std::size_t> FirstRowAt(std::span<const std::uint8_t> Data, std::size_t Start);

// How many bytes the row's pattern covers.
std::size_t RowLength(std::size_t Row);

// Whether the row ends in a relative branch (its last byte the displacement).
bool RowBranches(std::size_t Row);

// Whether the row calls or jumps to a routine with its JMP form.
bool RowIsJumpCall(std::size_t Row);

} // namespace vo::compile
