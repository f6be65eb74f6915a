// The statement matcher. The rows of StatementPatterns are compiled once, at
// compile time, into their literal bytes and a template cut into text pieces
// and operand references, and indexed by their first byte and one more byte
// chosen for each first byte, in table order.
//
// The two joins of a rendered line (a "0xHH0xLL" address pair, an "fpHHfpLL"
// percentage pair) and the removal of ",curr" after a position name are
// settled at compile time too: a "$" pair becomes one address reference, an
// "&" pair one percentage reference, and the comma before a position name
// moves into the position reference, which leaves it out for "curr". The
// compiler checks that no other text of a row can ever take part in a join or
// a removal, so a statement line is written in one pass, straight into a
// buffer, with no search over the rendered text.
#include "objects/MatchStatement.h"

#include "common/BytePattern.h"
#include "common/Text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace vo {

namespace {

constexpr std::size_t MaxPatternBytes = BytePattern::MostBytes;
constexpr std::size_t MaxPieces = 8;

// What a template piece writes.
enum class PieceKind : std::uint8_t {
    Text,       // template characters as they stand
    Decimal,    // "#"
    Hex,        // "$", only until joined into an Address
    Fixed,      // "&", only until joined into a Percentage
    Colour,     // "£"
    Direction,  // "*"
    Mask,       // "^"
    Branch,     // "%"
    Bit,        // "!"
    Position,   // "," and "@": the comma and the position name
    Address,    // "$hi$lo": the file offset of machine address hi:lo
    Percentage, // "&hi&lo": hi:lo / 32768 as a percentage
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
// reference as written in the template (kept when it cannot be rendered),
// Operand the position of its operand byte in the pattern, and for a joined
// pair Low the position of the low byte (Operand holds the high byte).
struct Piece {
    PieceKind Kind = PieceKind::Text;
    std::uint8_t Begin = 0;
    std::uint8_t Length = 0;
    std::uint8_t Operand = 0;
    std::uint8_t Low = 0;
};

struct CompiledRow {
    std::string_view Template;
    std::uint16_t PoolAt = 0; // where the template stands in the text pool
    std::uint8_t Length = 0;
    std::array<std::uint8_t, MaxPatternBytes> Bytes{};
    std::array<bool, MaxPatternBytes> Literal{};
    std::array<Piece, MaxPieces> Pieces{};
    std::uint8_t PieceCount = 0;
};

// What the first-byte index compares: the literal bytes and their mask as two
// little-endian words, and the pattern's length.
struct RowMask {
    std::array<std::uint64_t, 2> Words{};
    std::array<std::uint64_t, 2> Masks{};
    std::uint8_t Length = 0;
};

constexpr bool IsLetter(char c) {
    return LowerAscii(c) >= 'a' && LowerAscii(c) <= 'z';
}

constexpr void AddPiece(CompiledRow& Row, Piece Next) {
    if (Row.PieceCount == MaxPieces)
        throw "template has too many pieces";
    Row.Pieces[Row.PieceCount++] = Next;
}

constexpr void RemovePiece(CompiledRow& Row, std::size_t p) {
    for (std::size_t q = p; q + 1 < Row.PieceCount; ++q)
        Row.Pieces[q] = Row.Pieces[q + 1];
    --Row.PieceCount;
}

constexpr std::string_view PieceText(const CompiledRow& Row, const Piece& P) {
    return Row.Template.substr(P.Begin, P.Length);
}

// The byte position of the pattern's placeholder called Name, or -1.
constexpr int FindPlaceholder(std::string_view Pattern, std::string_view Name) {
    for (std::size_t k = 0; 2 * k + 1 < Pattern.size(); ++k) {
        const char First = Pattern[2 * k];
        const char Second = Pattern[2 * k + 1];
        if (!IsFixedItem(First, Second) && Name.size() == 2 && Name[0] == First &&
            Name[1] == Second)
            return static_cast<int>(k);
    }
    return -1;
}

// Cuts the template into text runs and references, left to right.
constexpr void CutTemplate(CompiledRow& Row, std::string_view Pattern) {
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
                           static_cast<std::uint8_t>(Operand), 0});
            i += Length;
            Reference = true;
            break;
        }
        if (Reference)
            continue;
        Piece* Last = Row.PieceCount > 0 ? &Row.Pieces[Row.PieceCount - 1] : nullptr;
        if (Last != nullptr && Last->Kind == PieceKind::Text)
            ++Last->Length;
        else
            AddPiece(Row, {PieceKind::Text, static_cast<std::uint8_t>(i), 1, 0, 0});
        ++i;
    }
}

// Joins two adjacent references of kind Half into one reference of kind
// Whole: the first names the high byte, the second the low byte.
constexpr void JoinPairs(CompiledRow& Row, PieceKind Half, PieceKind Whole) {
    for (std::size_t p = 0; p + 1 < Row.PieceCount; ++p) {
        Piece& High = Row.Pieces[p];
        const Piece& Low = Row.Pieces[p + 1];
        if (High.Kind != Half || Low.Kind != Half)
            continue;
        High.Kind = Whole;
        High.Low = Low.Operand;
        High.Length = static_cast<std::uint8_t>(High.Length + Low.Length);
        RemovePiece(Row, p + 1);
    }
}

// Moves the comma before a position reference into the reference.
constexpr void TakeCommaIntoPosition(CompiledRow& Row) {
    for (std::size_t p = 1; p < Row.PieceCount; ++p) {
        Piece& Before = Row.Pieces[p - 1];
        Piece& Position = Row.Pieces[p];
        if (Position.Kind != PieceKind::Position)
            continue;
        if (Before.Kind != PieceKind::Text || PieceText(Row, Before).back() != ',')
            throw "a position name must follow a comma";
        --Before.Length;
        --Position.Begin;
        ++Position.Length;
        if (Before.Length == 0)
            RemovePiece(Row, p - 1);
        return;
    }
}

constexpr bool IsReference(PieceKind Kind) {
    return Kind != PieceKind::Text;
}

// Whether a reference of this kind can write a "p" or "P": joined pairs are
// only looked for through such letters and digits.
constexpr bool MayWriteP(PieceKind Kind) {
    return Kind != PieceKind::Decimal && Kind != PieceKind::Mask && Kind != PieceKind::Branch;
}

// The rendered text of a row must hold a join or a ",curr" only where the
// compiled pieces write it themselves. Throws for a template where other text
// could take part in one.
constexpr void CheckJoinsAreSettled(const CompiledRow& Row) {
    int Addresses = 0, Percentages = 0, Positions = 0;
    bool SeenReference = false;
    for (std::size_t p = 0; p < Row.PieceCount; ++p) {
        const Piece& P = Row.Pieces[p];
        const std::string_view Text = PieceText(Row, P);
        switch (P.Kind) {
        case PieceKind::Hex:
        case PieceKind::Fixed:
            throw "a \"$\" or \"&\" reference must come as a pair";
        case PieceKind::Text:
            if (ContainsFolded(Text, "0x") || ContainsFolded(Text, "fp"))
                throw "template text must not hold a pair tag";
            if (SeenReference && (LowerAscii(Text[0]) == 'x' || LowerAscii(Text[0]) == 'p'))
                throw "a reference must not be followed by x or p";
            break;
        case PieceKind::Address:
        case PieceKind::Percentage:
            if (SeenReference)
                throw "a joined pair must be the first reference";
            break;
        default:
            break;
        }
        Addresses += P.Kind == PieceKind::Address;
        Percentages += P.Kind == PieceKind::Percentage;
        Positions += P.Kind == PieceKind::Position;
        SeenReference = SeenReference || IsReference(P.Kind);
    }
    if (Addresses + Percentages + Positions > 1)
        throw "a row holds at most one join or position";
    for (std::size_t p = 0; p < Row.PieceCount; ++p) {
        const Piece& P = Row.Pieces[p];
        const bool Joined = P.Kind == PieceKind::Address || P.Kind == PieceKind::Percentage;
        if (Addresses > 0 && IsReference(P.Kind) && !Joined)
            throw "a row with a joined address holds no other reference";
        if (Percentages > 0 && IsReference(P.Kind) && !Joined && MayWriteP(P.Kind))
            throw "a row with a percentage holds no other reference that may write p";
        if (Percentages > 0 && P.Kind == PieceKind::Text && ContainsFolded(PieceText(Row, P), "p"))
            throw "a row with a percentage holds no other p";
    }
    if (Positions > 0) {
        const std::string_view Template = Row.Template;
        if (std::count(Template.begin(), Template.end(), ',') != 1)
            throw "a row with a position name holds one comma";
        for (std::size_t p = 0; p + 1 < Row.PieceCount; ++p) {
            const Piece& Next = Row.Pieces[p + 1];
            if (Row.Pieces[p].Kind == PieceKind::Position &&
                (Next.Kind != PieceKind::Text || IsLetter(Template[Next.Begin])))
                throw "a position name must be followed by text that is no letter";
        }
    }
}

constexpr CompiledRow CompileRow(const StatementPattern& Source) {
    CompiledRow Row;
    Row.Template = Source.Template;
    const std::string_view Pattern = Source.Pattern;
    const BytePattern Bytes = CompileBytePattern(Pattern);
    Row.Length = static_cast<std::uint8_t>(Bytes.Length);
    Row.Bytes = Bytes.Value;
    Row.Literal = Bytes.Fixed;
    CutTemplate(Row, Pattern);
    JoinPairs(Row, PieceKind::Hex, PieceKind::Address);
    JoinPairs(Row, PieceKind::Fixed, PieceKind::Percentage);
    TakeCommaIntoPosition(Row);
    CheckJoinsAreSettled(Row);
    return Row;
}

constexpr std::array<CompiledRow, StatementPatterns.size()> CompileRows() {
    std::array<CompiledRow, StatementPatterns.size()> Rows{};
    std::size_t PoolAt = 0;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        Rows[r] = CompileRow(StatementPatterns[r]);
        Rows[r].PoolAt = static_cast<std::uint16_t>(PoolAt);
        PoolAt += Rows[r].Template.size();
    }
    return Rows;
}

constexpr std::array<CompiledRow, StatementPatterns.size()> Rows = CompileRows();

constexpr std::array<RowMask, StatementPatterns.size()> MaskRows() {
    std::array<RowMask, StatementPatterns.size()> Masks{};
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const CompiledRow& Row = Rows[r];
        Masks[r].Length = Row.Length;
        for (std::size_t k = 0; k < Row.Length; ++k) {
            if (!Row.Literal[k])
                continue;
            Masks[r].Words[k / 8] |= std::uint64_t{Row.Bytes[k]} << (8 * (k % 8));
            Masks[r].Masks[k / 8] |= std::uint64_t{0xFF} << (8 * (k % 8));
        }
    }
    return Masks;
}

constexpr std::array<RowMask, StatementPatterns.size()> RowMasks = MaskRows();

// Every text a line takes from a table, in one pool: the templates in row
// order, then the colour names, the direction letters and the position names,
// each of those after a comma. A text is copied CopySize characters at a time
// and the pool ends in that much room, so a copy never needs the text's own
// length and never reads past the pool.
constexpr std::size_t CopySize = 32;

struct PooledText {
    std::uint16_t At = 0;
    std::uint8_t Length = 0;
};

// The comma and name for each position byte; Named is false for a byte that
// no position name stands for.
struct PositionText {
    PooledText Text;
    bool Named = false;
};

constexpr std::size_t NamesSize() {
    std::size_t Size = 0;
    for (std::string_view Name : ColourNames)
        Size += Name.size();
    for (std::string_view Letter : DirectionLetters)
        Size += Letter.size();
    for (const OffsetName& Name : OffsetNames)
        Size += 1 + Name.Name.size();
    return Size;
}

constexpr std::size_t PoolSize =
    Rows.back().PoolAt + Rows.back().Template.size() + NamesSize() + CopySize;

struct TextPool {
    std::array<char, PoolSize> Chars{};
    std::array<PooledText, ColourNames.size()> Colours{};
    std::array<PooledText, DirectionLetters.size()> Directions{};
    std::array<PositionText, 256> Positions{};
};

constexpr PooledText AddToPool(TextPool& Pool, std::size_t& Used, std::string_view Text) {
    if (Text.size() > CopySize)
        throw "a pooled text is longer than one copy";
    const PooledText Added{static_cast<std::uint16_t>(Used),
                           static_cast<std::uint8_t>(Text.size())};
    for (char c : Text)
        Pool.Chars[Used++] = c;
    return Added;
}

constexpr TextPool PoolTexts() {
    TextPool Pool;
    std::size_t Used = 0;
    for (const CompiledRow& Row : Rows) {
        for (std::size_t p = 0; p < Row.PieceCount; ++p) {
            if (Row.Pieces[p].Length > CopySize)
                throw "a template piece is longer than one copy";
        }
        for (char c : Row.Template)
            Pool.Chars[Used++] = c;
    }
    for (std::size_t n = 0; n < ColourNames.size(); ++n)
        Pool.Colours[n] = AddToPool(Pool, Used, ColourNames[n]);
    for (std::size_t n = 0; n < DirectionLetters.size(); ++n)
        Pool.Directions[n] = AddToPool(Pool, Used, DirectionLetters[n]);
    for (std::size_t n = OffsetNames.size(); n-- > 0;) {
        const std::string_view Name = OffsetNames[n].Name;
        // Only a name that is "curr" itself may begin with it; no name
        // holds a comma.
        if (Name.size() >= 4 && EqualFolded(Name.substr(0, 4), "curr") && Name.size() != 4)
            throw "a position name must not begin with curr";
        if (Name.find(',') != std::string_view::npos || Name.empty())
            throw "a position name must be a plain word";
        PositionText& Position = Pool.Positions[OffsetNames[n].Value];
        Position.Named = true;
        Position.Text = AddToPool(Pool, Used, ",");
        Position.Text.Length = static_cast<std::uint8_t>(1 + AddToPool(Pool, Used, Name).Length);
        // ",curr" is left out of a line whole.
        if (EqualFolded(Name, "curr"))
            Position.Text.Length = 0;
    }
    return Pool;
}

constexpr TextPool Pool = PoolTexts();

// Grouping of the rows for MatchFirstStatement. The rows that begin with the
// same byte form a group, in table order. Each group also keys its rows on
// the byte at one more position, the one that splits it best: bucket v holds,
// in table order, the rows with v or a placeholder there and the rows too
// short to reach it. A statement start with too few bytes left to read the
// key falls back to the whole group.
constexpr std::size_t MaxKeyPosition = MaxPatternBytes - 1;

constexpr std::size_t GroupCount() {
    std::array<bool, 256> Seen{};
    std::size_t Count = 0;
    for (const CompiledRow& Row : Rows) {
        if (!Row.Literal[0])
            throw "every row must begin with a literal byte";
        Count += !Seen[Row.Bytes[0]];
        Seen[Row.Bytes[0]] = true;
    }
    return Count;
}

constexpr bool ReachesKey(const CompiledRow& Row, std::size_t Key, std::uint8_t Value) {
    return Row.Length <= Key || !Row.Literal[Key] || Row.Bytes[Key] == Value;
}

// The largest bucket when the rows beginning with First are keyed at Key.
constexpr std::size_t LargestBucket(std::uint8_t First, std::size_t Key) {
    std::size_t Everywhere = 0;
    std::array<std::size_t, 256> Count{};
    for (const CompiledRow& Row : Rows) {
        if (Row.Bytes[0] != First)
            continue;
        if (Row.Length <= Key || !Row.Literal[Key])
            ++Everywhere;
        else
            ++Count[Row.Bytes[Key]];
    }
    return Everywhere + *std::max_element(Count.begin(), Count.end());
}

constexpr std::uint8_t BestKey(std::uint8_t First) {
    std::size_t Best = 1;
    std::size_t BestSize = LargestBucket(First, Best);
    for (std::size_t Key = 2; Key <= MaxKeyPosition; ++Key) {
        const std::size_t Size = LargestBucket(First, Key);
        if (Size < BestSize) {
            Best = Key;
            BestSize = Size;
        }
    }
    return static_cast<std::uint8_t>(Best);
}

// The key position of each first byte that begins a row.
constexpr std::array<std::uint8_t, 256> Keys = [] {
    std::array<std::uint8_t, 256> Chosen{};
    for (const CompiledRow& Row : Rows) {
        if (Chosen[Row.Bytes[0]] == 0)
            Chosen[Row.Bytes[0]] = BestKey(Row.Bytes[0]);
    }
    return Chosen;
}();

constexpr std::size_t BucketPoolSize() {
    std::size_t Size = 0;
    std::array<bool, 256> Seen{};
    for (const CompiledRow& Group : Rows) {
        const std::uint8_t First = Group.Bytes[0];
        if (Seen[First])
            continue;
        Seen[First] = true;
        const std::size_t Key = Keys[First];
        for (const CompiledRow& Row : Rows) {
            if (Row.Bytes[0] != First)
                continue;
            Size += Row.Length <= Key || !Row.Literal[Key] ? std::size_t{256} : std::size_t{1};
        }
    }
    return Size;
}

constexpr std::size_t NoGroup = std::numeric_limits<std::uint8_t>::max();

struct RowGroup {
    std::uint8_t Key = 0;
    std::uint8_t AllBegin = 0; // the whole group in AllRows
    std::uint8_t AllEnd = 0;
    std::array<std::uint16_t, 257> Buckets{}; // bucket v runs from [v] to [v + 1] in Pool
};

struct RowIndex {
    std::array<std::uint8_t, 256> GroupOf{};
    std::array<RowGroup, GroupCount()> Groups{};
    std::array<std::uint8_t, StatementPatterns.size()> AllRows{};
    std::array<std::uint8_t, BucketPoolSize()> Pool{};
};

constexpr RowIndex IndexRows() {
    static_assert(StatementPatterns.size() < NoGroup);
    static_assert(GroupCount() < NoGroup);
    static_assert(BucketPoolSize() <= std::numeric_limits<std::uint16_t>::max());
    RowIndex Index;
    Index.GroupOf.fill(static_cast<std::uint8_t>(NoGroup));
    std::size_t Groups = 0, All = 0, Pooled = 0;
    for (const CompiledRow& Leader : Rows) {
        const std::uint8_t First = Leader.Bytes[0];
        if (Index.GroupOf[First] != NoGroup)
            continue;
        Index.GroupOf[First] = static_cast<std::uint8_t>(Groups);
        RowGroup& Group = Index.Groups[Groups++];
        Group.Key = Keys[First];
        Group.AllBegin = static_cast<std::uint8_t>(All);
        for (std::size_t r = 0; r < Rows.size(); ++r) {
            if (Rows[r].Bytes[0] == First)
                Index.AllRows[All++] = static_cast<std::uint8_t>(r);
        }
        Group.AllEnd = static_cast<std::uint8_t>(All);
        for (std::size_t Value = 0; Value < 256; ++Value) {
            Group.Buckets[Value] = static_cast<std::uint16_t>(Pooled);
            for (std::size_t a = Group.AllBegin; a < Group.AllEnd; ++a) {
                const std::uint8_t r = Index.AllRows[a];
                if (ReachesKey(Rows[r], Group.Key, static_cast<std::uint8_t>(Value)))
                    Index.Pool[Pooled++] = r;
            }
        }
        Group.Buckets[256] = static_cast<std::uint16_t>(Pooled);
    }
    return Index;
}

constexpr RowIndex RowsByFirstBytes = IndexRows();

// Eight bytes as a little-endian word.
std::uint64_t LoadWord(const std::uint8_t* Bytes) {
    std::uint64_t Word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&Word, Bytes, 8);
    } else {
        for (std::size_t k = 8; k-- > 0;)
            Word = Word << 8 | Bytes[k];
    }
    return Word;
}

// Whether the literal bytes of row r stand at At, with Left bytes of data
// from there on.
bool RowMatches(std::size_t r, const std::uint8_t* At, std::size_t Left) {
    const RowMask& Mask = RowMasks[r];
    if (Mask.Length > Left)
        return false;
    std::uint8_t Padded[16] = {};
    const std::uint8_t* Bytes = At;
    if (Left < sizeof Padded) {
        std::memcpy(Padded, At, Left);
        Bytes = Padded;
    }
    return (((LoadWord(Bytes) ^ Mask.Words[0]) & Mask.Masks[0]) |
            ((LoadWord(Bytes + 8) ^ Mask.Words[1]) & Mask.Masks[1])) == 0;
}

// Writers into a line buffer; each returns the end of what it wrote.

// Each byte in decimal: up to three digits, then the digit count.
constexpr std::array<std::array<char, 4>, 256> DecimalBytes = [] {
    std::array<std::array<char, 4>, 256> Texts{};
    for (std::size_t b = 0; b < 256; ++b) {
        std::size_t n = 0;
        if (b >= 100)
            Texts[b][n++] = static_cast<char>('0' + b / 100);
        if (b >= 10)
            Texts[b][n++] = static_cast<char>('0' + b / 10 % 10);
        Texts[b][n++] = static_cast<char>('0' + b % 10);
        Texts[b][3] = static_cast<char>(n);
    }
    return Texts;
}();

char* PutText(char* Out, std::string_view Text) {
    std::memcpy(Out, Text.data(), Text.size());
    return Out + Text.size();
}

char* PutPooled(char* Out, std::size_t At, std::size_t Length) {
    std::memcpy(Out, Pool.Chars.data() + At, CopySize);
    return Out + Length;
}

char* PutPooled(char* Out, PooledText Text) {
    return PutPooled(Out, Text.At, Text.Length);
}

char* PutHexByte(char* Out, std::uint8_t Value) {
    std::memcpy(Out, &HexPairs[2 * std::size_t{Value}], 2);
    return Out + 2;
}

// Upper-case hex with at least MinDigits digits.
char* PutHex(char* Out, std::uint64_t Value, int MinDigits) {
    if (MinDigits == 4 && Value <= 0xFFFF) {
        Out = PutHexByte(Out, static_cast<std::uint8_t>(Value >> 8));
        return PutHexByte(Out, static_cast<std::uint8_t>(Value));
    }
    const int Digits = std::max(MinDigits, static_cast<int>(std::bit_width(Value) + 3) / 4);
    for (int i = Digits - 1; i >= 0; --i) {
        Out[i] = HexDigits[Value & 0xF];
        Value >>= 4;
    }
    return Out + Digits;
}

// Leaves at least this much room past the end of what it writes.
constexpr std::size_t DecimalSlack = 4;

char* PutDecimal(char* Out, std::uint8_t Value) {
    std::memcpy(Out, DecimalBytes[Value].data(), 4);
    return Out + DecimalBytes[Value][3];
}

// A file offset as a jump target: "0x" and at least four hex digits; below 0
// the eight digits of its 32-bit two's complement.
char* PutTarget(char* Out, std::int64_t Target) {
    Out = PutText(Out, "0x");
    if (Target < 0)
        return PutHex(Out, static_cast<std::uint32_t>(Target), 8);
    return PutHex(Out, static_cast<std::uint64_t>(Target), 4);
}

char* PutPercentage(char* Out, std::uint32_t Value) {
    // Hundredths of Value / 32768, rounded to nearest, halfway to even.
    const std::uint32_t Scaled = Value * 10000;
    std::uint32_t Hundredths = Scaled / 32768;
    const std::uint32_t Remainder = Scaled % 32768;
    if (2 * Remainder > 32768 || (2 * Remainder == 32768 && Hundredths % 2 == 1))
        ++Hundredths;
    const std::uint32_t Whole = Hundredths / 100;
    if (Whole >= 100)
        *Out++ = static_cast<char>('0' + Whole / 100);
    if (Whole >= 10)
        *Out++ = static_cast<char>('0' + Whole / 10 % 10);
    *Out++ = static_cast<char>('0' + Whole % 10);
    const std::uint32_t Fraction = Hundredths % 100;
    if (Fraction != 0) {
        *Out++ = '.';
        *Out++ = static_cast<char>('0' + Fraction / 10);
        if (Fraction % 10 != 0)
            *Out++ = static_cast<char>('0' + Fraction % 10);
    }
    *Out++ = '%';
    return Out;
}

char* PutOffsetPrefix(char* Out, std::size_t Offset) {
    Out = PutHex(Out, Offset, 4);
    return PutText(Out, ": ");
}

char* PutPiece(char* Out, const CompiledRow& Row, const Piece& P, const std::uint8_t* Code,
               std::size_t Start, std::uint16_t LoadBase) {
    // The piece as written in the template.
    const std::size_t Written = std::size_t{Row.PoolAt} + P.Begin;
    const std::uint8_t c = Code[P.Operand];
    switch (P.Kind) {
    case PieceKind::Text:
        return PutPooled(Out, Written, P.Length);
    case PieceKind::Decimal:
        return PutDecimal(Out, c);
    case PieceKind::Hex:
    case PieceKind::Fixed:
        break; // joined at compile time
    case PieceKind::Colour:
        return PutPooled(Out, Pool.Colours[c % 8]);
    case PieceKind::Direction:
        return PutPooled(Out, Pool.Directions[c % 8]);
    case PieceKind::Mask:
        // A mask of the lowest n + 1 bits gives n; any other byte gives 0.
        *Out = static_cast<char>('0' + (c != 0 && (c & (c + 1)) == 0 ? std::popcount(c) - 1 : 0));
        return Out + 1;
    case PieceKind::Branch: {
        const int Displacement = c < 128 ? c : c - 256;
        return PutTarget(Out, static_cast<std::int64_t>(Start + P.Operand + 1) + Displacement);
    }
    case PieceKind::Bit:
        if (c == 0) {
            *Out = '0';
            return Out + 1;
        }
        if (std::has_single_bit(c)) {
            *Out = static_cast<char>('0' + std::countr_zero(c));
            return Out + 1;
        }
        return PutPooled(Out, Written, P.Length);
    case PieceKind::Position: {
        // Written is the comma and the reference.
        const PositionText& Position = Pool.Positions[c];
        return Position.Named ? PutPooled(Out, Position.Text) : PutPooled(Out, Written, P.Length);
    }
    case PieceKind::Address: {
        const int Address = Code[P.Operand] * 256 + Code[P.Low];
        return PutTarget(Out, static_cast<std::int64_t>(Address) - LoadBase);
    }
    case PieceKind::Percentage:
        return PutPercentage(Out, static_cast<std::uint32_t>(Code[P.Operand] * 256 + Code[P.Low]));
    }
    return Out;
}

// The most characters a piece can write.
constexpr std::size_t MostWritten(const Piece& P) {
    constexpr std::size_t Target = 2 + 16; // "0x" and a 64-bit offset
    std::size_t Most = P.Length;
    switch (P.Kind) {
    case PieceKind::Colour:
        for (std::string_view Name : ColourNames)
            Most = std::max(Most, Name.size());
        break;
    case PieceKind::Direction:
        for (std::string_view Letter : DirectionLetters)
            Most = std::max(Most, Letter.size());
        break;
    case PieceKind::Position:
        for (const OffsetName& Name : OffsetNames)
            Most = std::max(Most, 1 + Name.Name.size());
        break;
    case PieceKind::Branch:
    case PieceKind::Address:
        Most = std::max(Most, Target);
        break;
    default:
        Most = std::max(Most, std::size_t{8}); // a number or a percentage
        break;
    }
    return Most;
}

constexpr std::size_t LongestLine() {
    std::size_t Longest = 0;
    for (const CompiledRow& Row : Rows) {
        std::size_t Length = 16 + 2; // the offset prefix
        for (std::size_t p = 0; p < Row.PieceCount; ++p)
            Length += MostWritten(Row.Pieces[p]);
        Longest = std::max(Longest, Length);
    }
    return Longest + std::max(DecimalSlack, CopySize);
}

// Writes the rendered template of Row at Start into Buffer, after the offset
// prefix when Prefix is set; returns the end of what it wrote.
char* RenderRow(const CompiledRow& Row, std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                std::size_t Start, bool Prefix, char* Buffer) {
    char* Out = Prefix ? PutOffsetPrefix(Buffer, Start) : Buffer;
    const std::uint8_t* Code = Data.data() + Start;
    for (std::size_t p = 0; p < Row.PieceCount; ++p)
        Out = PutPiece(Out, Row, Row.Pieces[p], Code, Start, LoadBase);
    return Out;
}

void RenderRow(const CompiledRow& Row, std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
               std::size_t Start, std::string& Line) {
    char Buffer[LongestLine()];
    Line.assign(Buffer, static_cast<std::size_t>(
                            RenderRow(Row, Data, LoadBase, Start, true, Buffer) - Buffer));
}

} // namespace

void AppendOffsetPrefix(std::string& Line, std::size_t Offset) {
    char Buffer[16 + 2];
    Line.append(Buffer, PutOffsetPrefix(Buffer, Offset));
}

std::size_t MatchStatement(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                           std::size_t Start, std::size_t Row, std::string& Line) {
    if (Row >= Rows.size() || Start >= Data.size() ||
        !RowMatches(Row, Data.data() + Start, Data.size() - Start))
        return 0;
    RenderRow(Rows[Row], Data, LoadBase, Start, Line);
    return Rows[Row].Length;
}

std::size_t FirstMatchingRow(std::span<const std::uint8_t> Data, std::size_t Start) {
    if (Start >= Data.size())
        return NoRow;
    const std::uint8_t* At = Data.data() + Start;
    const std::size_t Left = Data.size() - Start;
    const std::size_t g = RowsByFirstBytes.GroupOf[At[0]];
    if (g == NoGroup)
        return NoRow;
    const RowGroup& Group = RowsByFirstBytes.Groups[g];
    const std::uint8_t* Begin = RowsByFirstBytes.AllRows.data() + Group.AllBegin;
    const std::uint8_t* End = RowsByFirstBytes.AllRows.data() + Group.AllEnd;
    if (Left > Group.Key) {
        const std::uint8_t Value = At[Group.Key];
        Begin = RowsByFirstBytes.Pool.data() + Group.Buckets[Value];
        End = RowsByFirstBytes.Pool.data() + Group.Buckets[Value + 1];
    }
    for (const std::uint8_t* r = Begin; r != End; ++r)
        if (RowMatches(*r, At, Left))
            return *r;
    return NoRow;
}

std::size_t StatementLength(std::size_t Row) {
    return Rows[Row].Length;
}

void AppendStatementText(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                         std::size_t Start, std::size_t Row, std::string& Text) {
    char Buffer[LongestLine()];
    Text.append(Buffer, RenderRow(Rows[Row], Data, LoadBase, Start, false, Buffer));
}

static_assert(LongestLine() <= StatementTextRoom);
char* WriteStatementText(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                         std::size_t Start, std::size_t Row, char* Out) {
    return RenderRow(Rows[Row], Data, LoadBase, Start, false, Out);
}

std::optional<std::int64_t> StatementTarget(std::span<const std::uint8_t> Data,
                                            std::uint16_t LoadBase, std::size_t Start,
                                            std::size_t Row) {
    const CompiledRow& R = Rows[Row];
    const std::uint8_t* Code = Data.data() + Start;
    for (std::size_t p = 0; p < R.PieceCount; ++p) {
        const Piece& P = R.Pieces[p];
        if (P.Kind == PieceKind::Branch) {
            const int Displacement =
                Code[P.Operand] < 128 ? Code[P.Operand] : Code[P.Operand] - 256;
            return static_cast<std::int64_t>(Start + P.Operand + 1) + Displacement;
        }
        if (P.Kind == PieceKind::Address)
            return static_cast<std::int64_t>(Code[P.Operand] * 256 + Code[P.Low]) - LoadBase;
    }
    return std::nullopt;
}

std::size_t MatchFirstStatement(std::span<const std::uint8_t> Data, std::uint16_t LoadBase,
                                std::size_t Start, std::string& Line) {
    const std::size_t Row = FirstMatchingRow(Data, Start);
    if (Row == NoRow)
        return 0;
    RenderRow(Rows[Row], Data, LoadBase, Start, Line);
    return Rows[Row].Length;
}

} // namespace vo
