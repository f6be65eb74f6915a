// The variant converter: rewrites an object file for the other machine
// variant. One walk over the code area replaces the known sequences by their
// other-variant form and moves every other absolute JMP and JSR; then the
// handler address tables of the header are moved.
#include "convert/Convert.h"

#include "common/BytePattern.h"
#include "convert/VariantPatternPairs.h"
#include "objects/ObjectFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace vo {

namespace {

using convert::VariantPatternPairs;

constexpr std::uint16_t RelocationDistance = BaseLoadBase - ELoadBase;
constexpr std::uint8_t JmpAbsolute = 0x4C;
constexpr std::uint8_t JsrAbsolute = 0x20;

constexpr std::size_t RowCount = VariantPatternPairs.size();

// A row with its base form in column 0 and its e form in column 1.
struct ParsedRow {
    std::size_t Length = 0;
    std::array<BytePattern, 2> Forms{};
};

// A fault in the table text stops the build: a throw is not a constant.
constexpr void Require(bool Condition, const char* Fault) {
    if (!Condition)
        throw Fault;
}

constexpr std::array<ParsedRow, RowCount> ParseRows() {
    std::array<ParsedRow, RowCount> Rows{};
    for (std::size_t r = 0; r < RowCount; ++r) {
        const auto& Pair = VariantPatternPairs[r];
        Require(Pair.Base.size() == Pair.E.size(), "forms of a row differ in length");
        Rows[r].Length = Pair.Base.size() / 2;
        Rows[r].Forms = {CompileBytePattern(Pair.Base), CompileBytePattern(Pair.E)};
        Require(Rows[r].Forms[0].Fixed == Rows[r].Forms[1].Fixed, "forms differ in their \"##\"");
        Require(Rows[r].Forms[0].Fixed[0], "a form begins with \"##\"");
    }
    return Rows;
}

constexpr std::array<ParsedRow, RowCount> Rows = ParseRows();

// Whether some run of bytes matches both forms at once.
constexpr bool CanBothMatch(const BytePattern& A, const BytePattern& B, std::size_t Length) {
    for (std::size_t k = 0; k < Length; ++k)
        if (A.Fixed[k] && B.Fixed[k] && A.Value[k] != B.Value[k])
            return false;
    return true;
}

// At most one row of a column matches at any offset, so a converted sequence
// is found again, as the same row, when converting back.
constexpr bool ColumnIsExclusive(std::size_t Column) {
    for (std::size_t a = 0; a < RowCount; ++a)
        for (std::size_t b = a + 1; b < RowCount; ++b) {
            const std::size_t Common =
                Rows[a].Length < Rows[b].Length ? Rows[a].Length : Rows[b].Length;
            if (CanBothMatch(Rows[a].Forms[Column], Rows[b].Forms[Column], Common))
                return false;
        }
    return true;
}
static_assert(ColumnIsExclusive(0) && ColumnIsExclusive(1));

// The rows of one column grouped by their first byte, each group in table
// order: the rows with first byte b are Order[Start[b]] to Order[Start[b + 1]).
struct FirstByteIndex {
    std::array<std::uint8_t, 257> Start{};
    std::array<std::uint8_t, RowCount> Order{};
};

constexpr FirstByteIndex IndexColumn(std::size_t Column) {
    FirstByteIndex Index;
    for (const ParsedRow& Row : Rows)
        ++Index.Start[Row.Forms[Column].Value[0] + 1];
    for (std::size_t b = 1; b < Index.Start.size(); ++b)
        Index.Start[b] = static_cast<std::uint8_t>(Index.Start[b] + Index.Start[b - 1]);
    std::array<std::uint8_t, 256> Filled{};
    for (std::size_t r = 0; r < RowCount; ++r) {
        const std::uint8_t First = Rows[r].Forms[Column].Value[0];
        Index.Order[Index.Start[First] + Filled[First]++] = static_cast<std::uint8_t>(r);
    }
    return Index;
}

constexpr std::array<FirstByteIndex, 2> ColumnIndex{IndexColumn(0), IndexColumn(1)};

// The first row whose source form matches Data at P and fits wholly inside
// it, or nullptr.
const ParsedRow* MatchRow(std::span<const std::uint8_t> Data, std::size_t P, std::size_t Source) {
    const FirstByteIndex& Index = ColumnIndex[Source];
    const std::uint8_t First = Data[P];
    for (std::size_t i = Index.Start[First]; i < Index.Start[First + 1]; ++i) {
        const ParsedRow& Row = Rows[Index.Order[i]];
        if (Row.Length <= Data.size() - P && Row.Forms[Source].Matches(Data.data() + P))
            return &Row;
    }
    return nullptr;
}

void WriteForm(const BytePattern& Form, std::size_t Length, std::uint8_t* Out) {
    for (std::size_t k = 0; k < Length; ++k)
        if (Form.Fixed[k])
            Out[k] = Form.Value[k];
}

std::uint16_t Relocate(std::uint16_t Address, bool FromBase) {
    return static_cast<std::uint16_t>(FromBase ? Address - RelocationDistance
                                               : Address + RelocationDistance);
}

void ConvertCode(VOByteArray& Output, std::span<const std::uint8_t> Data, bool FromBase) {
    const std::size_t Source = FromBase ? 0 : 1;
    const std::size_t Target = 1 - Source;
    std::size_t P = ObjectHeaderSize;
    while (P < Data.size()) {
        if (const ParsedRow* Row = MatchRow(Data, P, Source)) {
            WriteForm(Row->Forms[Target], Row->Length, Output.data() + P);
            P += Row->Length;
        } else if ((Data[P] == JmpAbsolute || Data[P] == JsrAbsolute) && P + 2 < Data.size()) {
            const auto Operand = static_cast<std::uint16_t>(Data[P + 1] | (Data[P + 2] << 8));
            const std::uint16_t Moved = Relocate(Operand, FromBase);
            Output[P + 1] = static_cast<std::uint8_t>(Moved & 0xFF);
            Output[P + 2] = static_cast<std::uint8_t>(Moved >> 8);
            P += 3;
        } else {
            ++P;
        }
    }
}

// Handler addresses below the source variant's code start (0 among them) are
// no handlers and stay. An entry cut off by a short file reads below the code
// start, so it stays as copied.
void ConvertAddressTables(VOByteArray& Output, std::span<const std::uint8_t> Data, bool FromBase) {
    const std::uint16_t Threshold = CodeStartAddress(FromBase ? Variant::Base : Variant::E);
    for (const HandlerTable Table : {HandlerTable::Action, HandlerTable::Hits}) {
        for (int c = 0; c < CharacterCount; ++c) {
            const std::uint16_t Address = HandlerAddress(Data, Table, c);
            if (Address >= Threshold)
                SetHandlerAddress(Output, Table, c, Relocate(Address, FromBase));
        }
    }
}

} // namespace

void Convert(VOByteArray& Output, const VOByteArray& Data, std::uint8_t Direction) {
    const bool FromBase = Direction == 0;
    // Built apart from Output so that Output may be Data itself.
    VOByteArray Result(Data);
    ConvertCode(Result, Data, FromBase);
    ConvertAddressTables(Result, Data, FromBase);
    Output = std::move(Result);
}

} // namespace vo
