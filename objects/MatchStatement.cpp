// The statement matcher. The rows of StatementPatterns are compiled once, at
// compile time, into their literal bytes and a template cut into text pieces
// and operand references, and indexed by their first byte in table order.
#include "objects/MatchStatement.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace vo {

namespace {

constexpr std::size_t MaxPatternBytes = 13;
constexpr std::size_t MaxPieces = 8;

// What a template piece writes.
enum class PieceKind : std::uint8_t {
    Text,      // template characters as they stand
    Decimal,   // "#"
    Hex,       // "$"
    Fixed,     // "&"
    Colour,    // "£"
    Direction, // "*"
    Mask,      // "^"
    Branch,    // "%"
    Bit,       // "!"
    Position,  // "@"
};

struct Marker {
    std::string_view Text;
    PieceKind Kind;
};

constexpr std::array<Marker, 9> Markers{{
    {"#", PieceKind::Decimal},
    {"$", PieceKind::Hex},
    {"&", PieceKind::Fixed},
    {"\xC2\xA3", PieceKind::Colour},
    {"*", PieceKind::Direction},
    {"^", PieceKind::Mask},
    {"%", PieceKind::Branch},
    {"!", PieceKind::Bit},
    {"@", PieceKind::Position},
}};

// A run of template text, or a reference: then Begin and Length give the
// reference as written in the template (kept when it cannot be rendered) and
// Operand the position of its operand byte in the pattern.
struct Piece {
    PieceKind Kind = PieceKind::Text;
    std::uint8_t Begin = 0;
    std::uint8_t Length = 0;
    std::uint8_t Operand = 0;
};

struct CompiledRow {
    std::string_view Template;
    std::uint8_t Length = 0;
    std::array<std::uint8_t, MaxPatternBytes> Bytes{};
    std::array<bool, MaxPatternBytes> Literal{};
    std::array<Piece, MaxPieces> Pieces{};
    std::uint8_t PieceCount = 0;
    // The literal bytes and their mask as two little-endian words, for
    // comparing a whole pattern at once where 16 bytes of data remain.
    std::array<std::uint64_t, 2> Words{};
    std::array<std::uint64_t, 2> WordMasks{};
    bool HasPosition = false;  // the template names a position: ",curr" goes
    bool JoinsAddress = false; // the text can hold "0x" pairs to join
    bool JoinsFixed = false;   // the text can hold "fp" pairs to join
};

constexpr bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

constexpr std::uint8_t HexDigitValue(char c) {
    return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
}

constexpr void AddPiece(CompiledRow& Row, Piece Next) {
    if (Row.PieceCount == MaxPieces)
        throw "template has too many pieces";
    Row.Pieces[Row.PieceCount++] = Next;
}

// The byte position of the pattern's placeholder called Name, or -1.
constexpr int FindPlaceholder(std::string_view Pattern, std::string_view Name) {
    for (std::size_t k = 0; 2 * k + 1 < Pattern.size(); ++k) {
        const char First = Pattern[2 * k];
        const char Second = Pattern[2 * k + 1];
        if (!(IsUpperHexDigit(First) && IsUpperHexDigit(Second)) && Name.size() == 2 &&
            Name[0] == First && Name[1] == Second)
            return static_cast<int>(k);
    }
    return -1;
}

constexpr void CompileTemplate(CompiledRow& Row, std::string_view Pattern) {
    const std::string_view Template = Row.Template;
    std::size_t i = 0;
    while (i < Template.size()) {
        bool Reference = false;
        for (const Marker& M : Markers) {
            if (Template.substr(i, M.Text.size()) != M.Text)
                continue;
            const int Operand = FindPlaceholder(Pattern, Template.substr(i + M.Text.size(), 2));
            if (Operand < 0)
                continue;
            const auto Length = static_cast<std::uint8_t>(M.Text.size() + 2);
            AddPiece(Row, {M.Kind, static_cast<std::uint8_t>(i), Length,
                           static_cast<std::uint8_t>(Operand)});
            Row.HasPosition = Row.HasPosition || M.Kind == PieceKind::Position;
            Row.JoinsAddress = Row.JoinsAddress || M.Kind == PieceKind::Hex;
            Row.JoinsFixed = Row.JoinsFixed || M.Kind == PieceKind::Fixed;
            i += Length;
            Reference = true;
            break;
        }
        if (Reference)
            continue;
        // A branch target's "0x" is followed by four digits, never by a
        // second "0x"; only "$", "&" and the template's own text can join.
        Row.JoinsAddress = Row.JoinsAddress || Template.substr(i, 2) == "0x";
        Row.JoinsFixed = Row.JoinsFixed || Template.substr(i, 2) == "fp";
        Piece* Last = Row.PieceCount > 0 ? &Row.Pieces[Row.PieceCount - 1] : nullptr;
        if (Last != nullptr && Last->Kind == PieceKind::Text)
            ++Last->Length;
        else
            AddPiece(Row, {PieceKind::Text, static_cast<std::uint8_t>(i), 1, 0});
        ++i;
    }
}

constexpr CompiledRow CompileRow(const StatementPattern& Source) {
    CompiledRow Row;
    Row.Template = Source.Template;
    const std::string_view Pattern = Source.Pattern;
    const std::size_t Length = Pattern.size() / 2; // a lone last character is no pair
    if (Length == 0 || Length > MaxPatternBytes)
        throw "pattern length out of range";
    Row.Length = static_cast<std::uint8_t>(Length);
    for (std::size_t k = 0; k < Length; ++k) {
        const char First = Pattern[2 * k];
        const char Second = Pattern[2 * k + 1];
        Row.Literal[k] = IsUpperHexDigit(First) && IsUpperHexDigit(Second);
        if (!Row.Literal[k])
            continue;
        Row.Bytes[k] = static_cast<std::uint8_t>(HexDigitValue(First) * 16 + HexDigitValue(Second));
        Row.Words[k / 8] |= std::uint64_t{Row.Bytes[k]} << (8 * (k % 8));
        Row.WordMasks[k / 8] |= std::uint64_t{0xFF} << (8 * (k % 8));
    }
    CompileTemplate(Row, Pattern);
    return Row;
}

constexpr std::array<CompiledRow, StatementPatterns.size()> CompileRows() {
    std::array<CompiledRow, StatementPatterns.size()> Rows{};
    for (std::size_t r = 0; r < Rows.size(); ++r)
        Rows[r] = CompileRow(StatementPatterns[r]);
    return Rows;
}

constexpr std::array<CompiledRow, StatementPatterns.size()> Rows = CompileRows();

// A row as the first-byte index holds it: its length and its second byte
// ready for a quick look before the whole pattern is compared.
struct Candidate {
    std::uint8_t Row = 0;
    std::uint8_t Length = 0;
    std::uint8_t Second = 0;     // the literal second byte, or 0
    std::uint8_t SecondMask = 0; // 0xFF when the second byte is literal
};

// Rows grouped by their first byte, each group in table order; group b runs
// from First[b] to First[b + 1].
struct FirstByteIndex {
    std::array<std::uint8_t, 257> First{};
    std::array<Candidate, StatementPatterns.size()> Rows{};
};

constexpr FirstByteIndex IndexRows() {
    static_assert(StatementPatterns.size() <= std::numeric_limits<std::uint8_t>::max());
    FirstByteIndex Index;
    std::array<std::size_t, 256> Count{};
    for (const CompiledRow& Row : Rows) {
        if (!Row.Literal[0])
            throw "every row must begin with a literal byte";
        ++Count[Row.Bytes[0]];
    }
    for (std::size_t b = 0; b < 256; ++b)
        Index.First[b + 1] = static_cast<std::uint8_t>(Index.First[b] + Count[b]);
    std::array<std::size_t, 256> Next{};
    for (std::size_t b = 0; b < 256; ++b)
        Next[b] = Index.First[b];
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const CompiledRow& Row = Rows[r];
        const bool SecondLiteral = Row.Length > 1 && Row.Literal[1];
        Index.Rows[Next[Row.Bytes[0]]++] = {static_cast<std::uint8_t>(r), Row.Length,
                                            SecondLiteral ? Row.Bytes[1] : std::uint8_t{0},
                                            SecondLiteral ? std::uint8_t{0xFF} : std::uint8_t{0}};
    }
    return Index;
}

constexpr FirstByteIndex RowsByFirstByte = IndexRows();

bool RowMatches(const CompiledRow& Row, std::span<const std::uint8_t> Data, std::size_t Start) {
    if (Start > Data.size() || Row.Length > Data.size() - Start)
        return false;
    if constexpr (std::endian::native == std::endian::little) {
        if (Data.size() - Start >= 16) {
            std::uint64_t Low = 0, High = 0;
            std::memcpy(&Low, Data.data() + Start, 8);
            std::memcpy(&High, Data.data() + Start + 8, 8);
            return (((Low ^ Row.Words[0]) & Row.WordMasks[0]) |
                    ((High ^ Row.Words[1]) & Row.WordMasks[1])) == 0;
        }
    }
    for (std::size_t k = 0; k < Row.Length; ++k) {
        if (Row.Literal[k] && Data[Start + k] != Row.Bytes[k])
            return false;
    }
    return true;
}

void AppendHex(std::string& Line, std::uint64_t Value, int MinDigits) {
    char Digits[16];
    int First = 16;
    do {
        Digits[--First] = "0123456789ABCDEF"[Value & 0xF];
        Value >>= 4;
    } while (Value != 0 || 16 - First < MinDigits);
    Line.append(Digits + First, Digits + 16);
}

void AppendDecimal(std::string& Line, std::uint64_t Value) {
    char Buffer[24];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    Line.append(Buffer, Result.ptr);
}

// A file offset as a jump target: "0x" and at least four hex digits; below 0
// the eight digits of its 32-bit two's complement.
void AppendTarget(std::string& Line, std::int64_t Target) {
    Line += "0x";
    if (Target < 0)
        AppendHex(Line, static_cast<std::uint32_t>(Target), 8);
    else
        AppendHex(Line, static_cast<std::uint64_t>(Target), 4);
}

void AppendPercentage(std::string& Line, std::uint32_t Value) {
    // Hundredths of Value / 32768, rounded to nearest, halfway to even.
    const std::uint32_t Scaled = Value * 10000;
    std::uint32_t Hundredths = Scaled / 32768;
    const std::uint32_t Remainder = Scaled % 32768;
    if (2 * Remainder > 32768 || (2 * Remainder == 32768 && Hundredths % 2 == 1))
        ++Hundredths;
    AppendDecimal(Line, Hundredths / 100);
    const std::uint32_t Fraction = Hundredths % 100;
    if (Fraction != 0) {
        Line += '.';
        Line += static_cast<char>('0' + Fraction / 10);
        if (Fraction % 10 != 0)
            Line += static_cast<char>('0' + Fraction % 10);
    }
    Line += '%';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view Text, std::string_view What) {
    if (Text.size() != What.size())
        return false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (LowerAscii(Text[i]) != LowerAscii(What[i]))
            return false;
    }
    return true;
}

// Replaces every occurrence of What from From on, left to right without
// overlapping, letters compared without regard to case.
void ReplaceAllNoCase(std::string& Line, std::size_t From, std::string_view What,
                      std::string_view With) {
    std::size_t i = From;
    while (i + What.size() <= Line.size()) {
        if (EqualsNoCase(std::string_view(Line).substr(i, What.size()), What)) {
            Line.replace(i, What.size(), With);
            i += With.size();
        } else {
            ++i;
        }
    }
}

int HexPairValue(std::string_view Pair) {
    if (!IsUpperHexDigit(Pair[0]) || !IsUpperHexDigit(Pair[1]))
        return -1;
    return HexDigitValue(Pair[0]) * 16 + HexDigitValue(Pair[1]);
}

// Finds the first Tag in the text; when Tag stands again four places on,
// returns the 16-bit value of the two hex pairs after the tags, else -1.
int FindJoinedPair(const std::string& Line, std::size_t TextStart, std::string_view Tag,
                   std::size_t& At) {
    At = Line.find(Tag, TextStart);
    if (At == std::string::npos || At + 8 > Line.size() ||
        std::string_view(Line).substr(At + 4, 2) != Tag)
        return -1;
    const int High = HexPairValue(std::string_view(Line).substr(At + 2, 2));
    const int Low = HexPairValue(std::string_view(Line).substr(At + 6, 2));
    if (High < 0 || Low < 0)
        return -1;
    return High * 256 + Low;
}

// Replaces every "TagHHTagLL" that equals the first one in the text by what
// Render makes of the value HHLL.
template <typename RenderValue>
void JoinPair(std::string& Line, std::size_t TextStart, std::string_view Tag, RenderValue Render) {
    std::size_t At = 0;
    const int Value = FindJoinedPair(Line, TextStart, Tag, At);
    if (Value < 0)
        return;
    char Key[8];
    Line.copy(Key, 8, At);
    std::string Joined;
    Render(Joined, Value);
    ReplaceAllNoCase(Line, TextStart, std::string_view(Key, 8), Joined);
}

// "0xHH0xLL" becomes the file offset of machine address HHLL.
void JoinAddress(std::string& Line, std::size_t TextStart, std::uint16_t LoadBase) {
    JoinPair(Line, TextStart, "0x", [LoadBase](std::string& Out, int Address) {
        AppendTarget(Out, static_cast<std::int64_t>(Address) - LoadBase);
    });
}

// "fpHHfpLL" becomes the percentage HHLL / 32768.
void JoinPercentage(std::string& Line, std::size_t TextStart) {
    JoinPair(Line, TextStart, "fp", [](std::string& Out, int Value) {
        AppendPercentage(Out, static_cast<std::uint32_t>(Value));
    });
}

const OffsetName* FindOffsetName(std::uint8_t Value) {
    for (const OffsetName& Entry : OffsetNames) {
        if (Entry.Value == Value)
            return &Entry;
    }
    return nullptr;
}

void AppendPiece(std::string& Line, const CompiledRow& Row, const Piece& P,
                 std::span<const std::uint8_t> Data, std::size_t Start) {
    const std::string_view Written = Row.Template.substr(P.Begin, P.Length);
    if (P.Kind == PieceKind::Text) {
        Line += Written;
        return;
    }
    const std::uint8_t c = Data[Start + P.Operand];
    switch (P.Kind) {
    case PieceKind::Text:
        break;
    case PieceKind::Decimal:
        AppendDecimal(Line, c);
        break;
    case PieceKind::Hex:
        Line += "0x";
        AppendHex(Line, c, 2);
        break;
    case PieceKind::Fixed:
        Line += "fp";
        AppendHex(Line, c, 2);
        break;
    case PieceKind::Colour:
        Line += ColourNames[c % 8];
        break;
    case PieceKind::Direction:
        Line += DirectionLetters[c % 8];
        break;
    case PieceKind::Mask:
        // A mask of the lowest n + 1 bits gives n; any other byte gives 0.
        AppendDecimal(Line, c != 0 && (c & (c + 1)) == 0 ? std::popcount(c) - 1 : 0);
        break;
    case PieceKind::Branch: {
        const int Displacement = c < 128 ? c : c - 256;
        AppendTarget(Line, static_cast<std::int64_t>(Start + P.Operand + 1) + Displacement);
        break;
    }
    case PieceKind::Bit:
        if (c == 0)
            Line += '0';
        else if (std::has_single_bit(c))
            AppendDecimal(Line, static_cast<unsigned>(std::countr_zero(c)));
        else
            Line += Written;
        break;
    case PieceKind::Position:
        if (const OffsetName* Name = FindOffsetName(c))
            Line += Name->Name;
        else
            Line += Written;
        break;
    }
}

void RenderRow(const CompiledRow& Row, std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
               std::size_t Start, std::string& Line) {
    Line.clear();
    AppendOffsetPrefix(Line, Start);
    const std::size_t TextStart = Line.size();
    for (std::size_t p = 0; p < Row.PieceCount; ++p)
        AppendPiece(Line, Row, Row.Pieces[p], Data, Start);
    if (Row.HasPosition)
        ReplaceAllNoCase(Line, TextStart, ",curr", "");
    if (Row.JoinsAddress)
        JoinAddress(Line, TextStart, LoadBase);
    if (Row.JoinsFixed)
        JoinPercentage(Line, TextStart);
}

} // namespace

void AppendOffsetPrefix(std::string& Line, std::size_t Offset) {
    AppendHex(Line, Offset, 4);
    Line += ": ";
}

std::size_t MatchStatement(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                           std::size_t Start, std::size_t Row, std::string& Line) {
    if (Row >= Rows.size() || !RowMatches(Rows[Row], Data, Start))
        return 0;
    RenderRow(Rows[Row], Data, LoadBase, Start, Line);
    return Rows[Row].Length;
}

std::size_t MatchFirstStatement(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                                std::size_t Start, std::string& Line) {
    if (Start >= Data.size())
        return 0;
    const std::uint8_t First = Data[Start];
    const std::size_t Left = Data.size() - Start;
    const std::uint8_t Second = Left > 1 ? Data[Start + 1] : std::uint8_t{0};
    for (std::size_t i = RowsByFirstByte.First[First]; i < RowsByFirstByte.First[First + 1]; ++i) {
        const Candidate& Try = RowsByFirstByte.Rows[i];
        if (Try.Length > Left || (Second & Try.SecondMask) != Try.Second)
            continue;
        const CompiledRow& Row = Rows[Try.Row];
        if (RowMatches(Row, Data, Start)) {
            RenderRow(Row, Data, LoadBase, Start, Line);
            return Row.Length;
        }
    }
    return 0;
}

} // namespace vo
