// Reading a statement text back into bytes. Each row's template is cut once
// into text and operand references; a text is read against the rows that can
// write it, each reference giving its operand byte, and the bytes are then
// rendered by the statement matcher itself: a form counts only when the
// matcher writes exactly the text it came from.
#include "compile/StatementForms.h"

#include "common/BytePattern.h"
#include "common/Text.h"
#include "common/VOTypes.h"
#include "convert/VariantPatternPairs.h"
#include "objects/MatchStatement.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vo::compile {

namespace {

enum class Ref : std::uint8_t {
    Text,
    Decimal,    // "#"
    Colour,     // "£"
    Direction,  // "*"
    Mask,       // "^"
    Bit,        // "!"
    Position,   // ",@": a comma and a position name, or nothing for curr
    Percentage, // "&hi&lo"
    Address,    // "$hi$lo", only in the GOTO rows
};

struct Piece {
    Ref Kind = Ref::Text;
    std::string Text;   // for Text; for a reference, as written in the template
    std::size_t At = 0; // operand position (the high byte of a pair)
    std::size_t Low = 0;
};

enum class Call : std::uint8_t { None, Jsr, Jmp };

struct RowInfo {
    BytePattern Pattern;
    std::vector<Piece> Pieces; // the text part; a branch's " GOTO %.." left off
    std::string Lead;          // the template's text up to its first reference
    bool Branch = false;
    bool Address = false;
    Call CallForm = Call::None;
    bool FitsBase = true, FitsE = true;
    std::size_t Counterpart = 0;
    std::size_t Rank = 0;
    bool Canonical = true;
    std::string Shape; // the text with each reference named, for "nearest"
};

constexpr std::string_view Pound = "\xC2\xA3";
constexpr std::string_view BranchTail = " GOTO %";

// Rows never chosen without a base: LDA #0x49 (a constant, not the hit
// value) and LDY #0x42 alone.
constexpr std::array<std::size_t, 3> NotCanonical{66, 67, 102};

int PlaceholderAt(std::string_view Pattern, std::string_view Name) {
    for (std::size_t k = 0; 2 * k + 1 < Pattern.size(); ++k) {
        const char First = Pattern[2 * k], Second = Pattern[2 * k + 1];
        if (!IsFixedItem(First, Second) && Name.size() == 2 && Name[0] == First &&
            Name[1] == Second)
            return static_cast<int>(k);
    }
    return -1;
}

std::vector<Piece> CutTemplate(std::string_view Template, std::string_view Pattern) {
    struct Marker {
        std::string_view Text;
        Ref Kind;
    };
    static constexpr std::array<Marker, 7> Markers{{{"#", Ref::Decimal},
                                                    {"$", Ref::Address},
                                                    {"&", Ref::Percentage},
                                                    {Pound, Ref::Colour},
                                                    {"*", Ref::Direction},
                                                    {"^", Ref::Mask},
                                                    {"!", Ref::Bit}}};
    std::vector<Piece> Pieces;
    std::size_t i = 0;
    auto AddText = [&](char C) {
        if (Pieces.empty() || Pieces.back().Kind != Ref::Text)
            Pieces.push_back({});
        Pieces.back().Text.push_back(C);
    };
    while (i < Template.size()) {
        bool Taken = false;
        if (Template[i] == '@') {
            const int At = PlaceholderAt(Pattern, Template.substr(i + 1, 2));
            if (At >= 0 && !Pieces.empty() && Pieces.back().Kind == Ref::Text &&
                Pieces.back().Text.ends_with(',')) {
                Pieces.back().Text.pop_back();
                std::string Written(1, ',');
                Written.append(Template.substr(i, 3));
                Pieces.push_back({Ref::Position, Written, static_cast<std::size_t>(At), 0});
                i += 3;
                continue;
            }
        }
        for (const Marker& M : Markers) {
            if (Template.substr(i, M.Text.size()) != M.Text)
                continue;
            const std::size_t NameAt = i + M.Text.size();
            const int At = PlaceholderAt(Pattern, Template.substr(NameAt, 2));
            if (At < 0)
                continue;
            const std::string Written(Template.substr(i, M.Text.size() + 2));
            const bool Pair = M.Kind == Ref::Percentage || M.Kind == Ref::Address;
            if (Pair && !Pieces.empty() && Pieces.back().Kind == M.Kind &&
                Pieces.back().Text.size() == Written.size()) {
                // The second of a joined pair: the low byte.
                Pieces.back().Low = static_cast<std::size_t>(At);
                Pieces.back().Text += Written;
            } else {
                Pieces.push_back({M.Kind, Written, static_cast<std::size_t>(At), 0});
            }
            i = NameAt + 2;
            Taken = true;
            break;
        }
        if (!Taken)
            AddText(Template[i++]);
    }
    return Pieces;
}

std::string ShapeOf(const std::vector<Piece>& Pieces) {
    std::string Shape;
    for (const Piece& P : Pieces) {
        switch (P.Kind) {
        case Ref::Text:
            Shape += P.Text;
            break;
        case Ref::Colour:
            Shape += "colour";
            break;
        case Ref::Direction:
            Shape += "direction";
            break;
        case Ref::Position:
            Shape += ",position";
            break;
        case Ref::Percentage:
            Shape += "n%";
            break;
        default:
            Shape += "n";
            break;
        }
    }
    return Shape;
}

// Which variants each row fits, and its counterpart, found when the program
// is built: a row that matches one form of a variant pair whose two forms
// differ fits that variant only; its counterpart is the row of the other
// form.
struct RowVariant {
    bool FitsBase = true, FitsE = true;
    std::size_t Counterpart = 0;
};

// Two patterns have the same form when their compiled patterns are equal:
// the same length, the same fixed bytes, any byte at the same places.
constexpr bool SamePattern(const BytePattern& A, const BytePattern& B) {
    return A.Length == B.Length && A.Fixed == B.Fixed && A.Value == B.Value;
}

constexpr std::array<RowVariant, StatementPatterns.size()> RowVariants = [] {
    std::array<BytePattern, StatementPatterns.size()> Patterns{};
    for (std::size_t r = 0; r < Patterns.size(); ++r)
        Patterns[r] = CompileBytePattern(StatementPatterns[r].Pattern);
    std::array<RowVariant, StatementPatterns.size()> Rows{};
    for (std::size_t r = 0; r < Rows.size(); ++r)
        Rows[r].Counterpart = r;
    for (const convert::VariantPatternPair& Pair : convert::VariantPatternPairs) {
        const BytePattern Base = CompileBytePattern(Pair.Base), E = CompileBytePattern(Pair.E);
        if (SamePattern(Base, E))
            continue;
        for (std::size_t r = 0; r < Rows.size(); ++r) {
            const bool IsBase = SamePattern(Patterns[r], Base);
            const bool IsE = SamePattern(Patterns[r], E);
            if (!IsBase && !IsE)
                continue;
            Rows[r].FitsBase = IsBase;
            Rows[r].FitsE = IsE;
            for (std::size_t o = 0; o < Rows.size(); ++o)
                if (SamePattern(Patterns[o], IsBase ? E : Base) &&
                    StatementPatterns[o].Template == StatementPatterns[r].Template)
                    Rows[r].Counterpart = o;
        }
    }
    return Rows;
}();

std::vector<RowInfo> AnalyseRows() {
    std::vector<RowInfo> Rows(StatementPatterns.size());
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        RowInfo& Row = Rows[r];
        const std::string_view Pattern = StatementPatterns[r].Pattern;
        std::string_view Template = StatementPatterns[r].Template;
        Row.Pattern = CompileBytePattern(Pattern);
        const std::size_t Tail = Template.rfind(BranchTail);
        if (Tail != std::string_view::npos) {
            Row.Branch = true;
            Template = Template.substr(0, Tail);
        }
        Row.Pieces = CutTemplate(Template, Pattern);
        for (const Piece& P : Row.Pieces)
            Row.Address = Row.Address || P.Kind == Ref::Address;
        Row.Lead = Row.Pieces.empty() || Row.Pieces[0].Kind != Ref::Text ? std::string()
                                                                         : Row.Pieces[0].Text;
        Row.Shape = ShapeOf(Row.Pieces);
        const std::size_t n = Row.Pattern.Length;
        if (!Row.Address && n >= 3 && Row.Pattern.Fixed[n - 3] && Row.Pattern.Fixed[n - 2] &&
            Row.Pattern.Fixed[n - 1]) {
            if (Row.Pattern.Value[n - 3] == 0x20)
                Row.CallForm = Call::Jsr;
            else if (Row.Pattern.Value[n - 3] == 0x4C)
                Row.CallForm = Call::Jmp;
        }
        Row.Canonical = std::ranges::find(NotCanonical, r) == NotCanonical.end();
    }
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        Rows[r].FitsBase = RowVariants[r].FitsBase;
        Rows[r].FitsE = RowVariants[r].FitsE;
        Rows[r].Counterpart = RowVariants[r].Counterpart;
        Rows[r].Rank = Rows[r].FitsBase ? r : Rows[r].Counterpart;
    }
    return Rows;
}

const std::vector<RowInfo>& Rows() {
    static const std::vector<RowInfo> Analysed = AnalyseRows();
    return Analysed;
}

// Reading a text against one row's pieces.
struct Reading {
    std::array<std::uint8_t, MostStatementBytes> Operands{};
    bool Unrendered = false;
    std::string OutOfRange;
};

bool ReadDecimal(std::string_view& Text, unsigned& Value) {
    std::size_t n = 0;
    while (n < Text.size() && n < 6 && Text[n] >= '0' && Text[n] <= '9')
        ++n;
    // Numbers as the matcher writes them: no leading zeros.
    if (n == 0 || (n > 1 && Text[0] == '0'))
        return false;
    Value = 0;
    for (std::size_t k = 0; k < n; ++k)
        Value = Value * 10 + static_cast<unsigned>(Text[k] - '0');
    Text.remove_prefix(n);
    return true;
}

// Hundredths of a percentage written "12", "12.5" or "12.25" and "%".
bool ReadPercentage(std::string_view& Text, unsigned& Hundredths) {
    unsigned Whole = 0;
    if (!ReadDecimal(Text, Whole))
        return false;
    unsigned Fraction = 0;
    if (Text.starts_with('.')) {
        Text.remove_prefix(1);
        std::size_t n = 0;
        while (n < 2 && n < Text.size() && Text[n] >= '0' && Text[n] <= '9') {
            Fraction = Fraction * 10 + static_cast<unsigned>(Text[n] - '0');
            ++n;
        }
        if (n == 0)
            return false;
        if (n == 1)
            Fraction *= 10;
        Text.remove_prefix(n);
    }
    if (!Text.starts_with('%'))
        return false;
    Text.remove_prefix(1);
    Hundredths = Whole * 100 + Fraction;
    return true;
}

// The longest of Names that Text begins with, or -1.
template <typename Names> int ReadName(std::string_view& Text, const Names& List) {
    int Best = -1;
    std::size_t BestLength = 0;
    for (std::size_t n = 0; n < List.size(); ++n) {
        const std::string_view Name = List[n];
        if (Name.size() > BestLength && Text.starts_with(Name)) {
            Best = static_cast<int>(n);
            BestLength = Name.size();
        }
    }
    if (Best >= 0)
        Text.remove_prefix(BestLength);
    return Best;
}

// The values that may write a percentage, best first: the kit's values are
// whole binary fractions of 32768 (12.5% is 0x1000, 3.12% is 0x0400 for
// 3.125%), so the most trailing zero bits first, then the nearest to the
// exact value. The matcher then says which write the text.
struct PercentageCandidates {
    std::array<std::uint16_t, 7> Values{};
    std::size_t Count = 0;
    const std::uint16_t* begin() const { return Values.data(); }
    const std::uint16_t* end() const { return Values.data() + Count; }
};

PercentageCandidates PercentageValues(unsigned Hundredths) {
    const double Exact = Hundredths * 32768.0 / 10000.0;
    const auto Near = static_cast<long>(Exact + 0.5);
    auto Zeros = [](std::uint16_t v) { return v == 0 ? 16 : std::countr_zero(v); };
    const auto Better = [&](std::uint16_t A, std::uint16_t B) {
        if (Zeros(A) != Zeros(B))
            return Zeros(A) > Zeros(B);
        return std::abs(A - Exact) < std::abs(B - Exact);
    };
    // Each value in its place among the ones before it, after those as good.
    PercentageCandidates Found;
    for (long v = Near - 3; v <= Near + 3; ++v) {
        if (v < 0 || v > 0xFFFF)
            continue;
        std::size_t At = Found.Count++;
        for (; At > 0 && Better(static_cast<std::uint16_t>(v), Found.Values[At - 1]); --At)
            Found.Values[At] = Found.Values[At - 1];
        Found.Values[At] = static_cast<std::uint16_t>(v);
    }
    return Found;
}

// Reads Text with the row's pieces; false when it does not read so.
// Percentage is set to the hundredths of a percentage reference.
bool ReadRow(const RowInfo& Row, std::string_view Text, Reading& Read,
             std::optional<unsigned>& Percentage) {
    for (std::size_t p = 0; p < Row.Pieces.size(); ++p) {
        const Piece& P = Row.Pieces[p];
        switch (P.Kind) {
        case Ref::Text:
            if (!Text.starts_with(P.Text))
                return false;
            Text.remove_prefix(P.Text.size());
            break;
        case Ref::Decimal: {
            unsigned Value = 0;
            if (!ReadDecimal(Text, Value))
                return false;
            const bool Character = p > 0 && Row.Pieces[p - 1].Kind == Ref::Text &&
                                   Row.Pieces[p - 1].Text.ends_with("Character");
            const unsigned Most = Character ? 31 : 255;
            if (Value > Most && Read.OutOfRange.empty())
                Read.OutOfRange =
                    Character ? "Character" + std::to_string(Value) +
                                    " is out of range: characters are 0 to 31"
                              : std::to_string(Value) + " is out of range: a value is 0 to 255";
            Read.Operands[P.At] = static_cast<std::uint8_t>(std::min(Value, 255u));
            break;
        }
        case Ref::Colour: {
            const int n = ReadName(Text, ColourNames);
            if (n < 0)
                return false;
            // The kit writes a colour with its bit 3 set: FLASH(RED) is 9.
            Read.Operands[P.At] = static_cast<std::uint8_t>(n + 8);
            break;
        }
        case Ref::Direction: {
            const int n = ReadName(Text, DirectionLetters);
            if (n < 0)
                return false;
            Read.Operands[P.At] = static_cast<std::uint8_t>(n);
            break;
        }
        case Ref::Mask:
        case Ref::Bit: {
            if (Text.starts_with(P.Text)) { // left unrendered
                Text.remove_prefix(P.Text.size());
                Read.Unrendered = true;
                break;
            }
            unsigned n = 0;
            if (!ReadDecimal(Text, n))
                return false;
            if (n > 7 && Read.OutOfRange.empty())
                Read.OutOfRange = std::to_string(n) + " is out of range: a bit is 0 to 7";
            n = std::min(n, 7u);
            Read.Operands[P.At] =
                static_cast<std::uint8_t>(P.Kind == Ref::Mask ? (2u << n) - 1 : 1u << n);
            break;
        }
        case Ref::Position: {
            if (Text.starts_with(P.Text)) {
                Text.remove_prefix(P.Text.size());
                Read.Unrendered = true;
                break;
            }
            if (!Text.starts_with(',')) {
                Read.Operands[P.At] = 0x42; // the character's own place
                break;
            }
            Text.remove_prefix(1);
            std::array<std::string_view, OffsetNames.size()> Names{};
            for (std::size_t n = 0; n < OffsetNames.size(); ++n)
                Names[n] = OffsetNames[n].Name;
            const int n = ReadName(Text, Names);
            // The character's own place is written as no name at all.
            if (n < 0 || OffsetNames[static_cast<std::size_t>(n)].Value == 0x42)
                return false;
            Read.Operands[P.At] = OffsetNames[static_cast<std::size_t>(n)].Value;
            break;
        }
        case Ref::Percentage: {
            unsigned Hundredths = 0;
            if (!ReadPercentage(Text, Hundredths))
                return false;
            if (Hundredths > 20000 && Read.OutOfRange.empty())
                Read.OutOfRange = "a chance is 0% to 200%";
            Percentage = Hundredths;
            break;
        }
        case Ref::Address:
            return false;
        }
    }
    return Text.empty();
}

// The text the matcher writes for the form, without its jump, written into
// Line; empty when the row does not match its own bytes (it always does).
std::string_view Rendered(const StatementForm& Form, bool Branch, std::string& Line) {
    Line.clear();
    if (MatchStatement(Form.Code(), 0, 0, Form.Row, Line) == 0)
        return {};
    std::string_view Text(Line);
    Text.remove_prefix(Text.find(": ") + 2);
    if (Branch)
        Text = Text.substr(0, Text.rfind(" GOTO "));
    return Text;
}

std::optional<StatementForm> FormOf(std::size_t r, const RowInfo& Row, std::string_view Text,
                                    Reading& Read) {
    std::optional<unsigned> Percentage;
    if (!ReadRow(Row, Text, Read, Percentage) || !Read.OutOfRange.empty())
        return std::nullopt;
    StatementForm Form;
    Form.Row = r;
    Form.Length = Row.Pattern.Length;
    Form.Unrendered = Read.Unrendered;
    for (std::size_t k = 0; k < Form.Length; ++k)
        Form.Bytes[k] = Row.Pattern.Fixed[k] ? Row.Pattern.Value[k] : Read.Operands[k];
    if (Form.Unrendered)
        return Form;
    // Read as the pieces write them, every other text gives the text back;
    // a percentage stands for several values, and the matcher says which
    // write it.
    if (!Percentage)
        return Form;
    const Piece* Pair = nullptr;
    for (const Piece& P : Row.Pieces)
        if (P.Kind == Ref::Percentage)
            Pair = &P;
    std::string Line;
    for (const std::uint16_t Value : PercentageValues(*Percentage)) {
        Form.Bytes[Pair->At] = static_cast<std::uint8_t>(Value >> 8);
        Form.Bytes[Pair->Low] = static_cast<std::uint8_t>(Value & 0xFF);
        if (Rendered(Form, Row.Branch, Line) == Text)
            return Form;
    }
    return std::nullopt;
}

std::size_t Distance(std::string_view A, std::string_view B) {
    std::vector<std::size_t> Row(B.size() + 1);
    for (std::size_t j = 0; j <= B.size(); ++j)
        Row[j] = j;
    for (std::size_t i = 1; i <= A.size(); ++i) {
        std::size_t Diagonal = Row[0];
        Row[0] = i;
        for (std::size_t j = 1; j <= B.size(); ++j) {
            const std::size_t Above = Row[j];
            Row[j] = std::min({Row[j] + 1, Row[j - 1] + 1,
                               Diagonal + (LowerAscii(A[i - 1]) == LowerAscii(B[j - 1]) ? 0 : 1)});
            Diagonal = Above;
        }
    }
    return Row[B.size()];
}

// The text with each number written as "n", as the shapes write them.
std::string NumbersNamed(std::string_view Text) {
    std::string Out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const bool Digit = Text[i] >= '0' && Text[i] <= '9';
        if (!Digit) {
            Out.push_back(Text[i]);
            continue;
        }
        if (Out.empty() || Out.back() != 'n')
            Out.push_back('n');
        while (i + 1 < Text.size() &&
               ((Text[i + 1] >= '0' && Text[i + 1] <= '9') || Text[i + 1] == '.'))
            ++i;
    }
    return Out;
}

std::string Nearest(std::string_view Written, Shape Wanted) {
    const bool Branch = Wanted == Shape::Branch;
    const std::string Text = NumbersNamed(Written);
    std::string Best;
    std::size_t BestDistance = std::numeric_limits<std::size_t>::max();
    for (const RowInfo& Row : Rows()) {
        if (Row.Branch != Branch || Row.Address)
            continue;
        const std::size_t d = Distance(Text, Row.Shape);
        if (d < BestDistance) {
            BestDistance = d;
            Best = Row.Shape;
        }
    }
    return Best;
}

bool Fits(const RowInfo& Row, Variant V) {
    return V == Variant::Base ? Row.FitsBase : Row.FitsE;
}

// The part of a statement text that picks the rows that may write it: an
// "IF " or "IF NOT " and the word after it up to a parenthesis, blank,
// digit or operand marker ("IF NOT |EVENT", "|SCORE", "IF |UserFlag").
// A template's text gives its rows' key by the same rule.
std::string HeadKey(std::string_view Text) {
    // The letters that end the word: a parenthesis, blank, digit or marker.
    static constexpr std::array<bool, 256> Stops = [] {
        std::array<bool, 256> Stop{};
        for (const char C : std::string_view("( #$&*^%!@\xC2"))
            Stop[static_cast<std::uint8_t>(C)] = true;
        for (char C = '0'; C <= '9'; ++C)
            Stop[static_cast<std::uint8_t>(C)] = true;
        return Stop;
    }();
    std::string_view Lead;
    for (const std::string_view Candidate : {"IF NOT ", "IF "})
        if (Text.starts_with(Candidate)) {
            Lead = Candidate;
            break;
        }
    Text.remove_prefix(Lead.size());
    std::size_t n = 0;
    while (n < Text.size() && !Stops[static_cast<std::uint8_t>(Text[n])])
        ++n;
    std::string Key;
    Key.reserve(Lead.size() + 1 + n);
    Key += Lead;
    Key += '|';
    Key += Text.substr(0, n);
    return Key;
}

// The rows of each key, in table order.
const std::unordered_map<std::string, std::vector<std::size_t>>& RowsByHead() {
    static const std::unordered_map<std::string, std::vector<std::size_t>> Index = [] {
        std::unordered_map<std::string, std::vector<std::size_t>> Built;
        for (std::size_t r = 0; r < StatementPatterns.size(); ++r) {
            std::string_view Template = StatementPatterns[r].Template;
            Template = Template.substr(0, Template.rfind(BranchTail));
            Built[HeadKey(Template)].push_back(r);
        }
        return Built;
    }();
    return Index;
}

} // namespace

std::optional<std::size_t> FirstRowAt(std::span<const std::uint8_t> Data, std::size_t Start) {
    const std::size_t Row = FirstMatchingRow(Data, Start);
    return Row == NoRow ? std::nullopt : std::optional<std::size_t>(Row);
}

std::size_t RowLength(std::size_t Row) {
    return Rows()[Row].Pattern.Length;
}

FormChoice ChooseForm(std::string_view Text, Variant V, Shape Wanted) {
    const bool Branch = Wanted == Shape::Branch;
    FormChoice Choice;
    std::string OutOfRange;
    std::optional<std::tuple<int, std::size_t, std::size_t>> BestKey;
    const std::vector<RowInfo>& All = Rows();
    const auto Head = RowsByHead().find(HeadKey(Text));
    if (Head == RowsByHead().end()) {
        Choice.Nearest = Nearest(Text, Wanted);
        Choice.Problem = "no statement is written so; the nearest is " + Choice.Nearest;
        return Choice;
    }
    for (const std::size_t r : Head->second) {
        const RowInfo& Row = All[r];
        if (Row.Branch != Branch || Row.Address || !Row.Canonical || !Fits(Row, V) ||
            !Text.starts_with(Row.Lead))
            continue;
        const bool WantJump = Wanted == Shape::TailCall;
        const int Call = Row.CallForm == Call::None                ? 0
                         : (Row.CallForm == Call::Jmp) == WantJump ? 0
                                                                   : 1;
        const auto Key = std::make_tuple(Call, Row.Pattern.Length, Row.Rank);
        // A row that cannot come before the best so far is not read: once a
        // form is found, no value out of range is told either.
        if (BestKey && !(Key < *BestKey))
            continue;
        Reading Read;
        const std::optional<StatementForm> Form = FormOf(r, Row, Text, Read);
        if (!Form) {
            if (OutOfRange.empty())
                OutOfRange = Read.OutOfRange;
            continue;
        }
        BestKey = Key;
        Choice.Form = *Form;
        Choice.Found = true;
    }
    if (Choice.Found)
        return Choice;
    if (!OutOfRange.empty()) {
        Choice.Problem = OutOfRange;
    } else {
        Choice.Nearest = Nearest(Text, Wanted);
        Choice.Problem = "no statement is written so; the nearest is " + Choice.Nearest;
    }
    return Choice;
}

bool RowFitsVariant(std::size_t Row, Variant V) {
    return Row < Rows().size() && Fits(Rows()[Row], V);
}

std::size_t CounterpartRow(std::size_t Row) {
    return Rows()[Row].Counterpart;
}

void PutRowLiterals(std::size_t Row, std::span<std::uint8_t> Bytes) {
    // The patterns alone, without the rows' whole analysis: every load put
    // before a test asks for its bytes.
    static constexpr std::array<BytePattern, StatementPatterns.size()> Patterns = [] {
        std::array<BytePattern, StatementPatterns.size()> Compiled{};
        for (std::size_t r = 0; r < Compiled.size(); ++r)
            Compiled[r] = CompileBytePattern(StatementPatterns[r].Pattern);
        return Compiled;
    }();
    const BytePattern& Pattern = Patterns[Row];
    for (std::size_t k = 0; k < Pattern.Length && k < Bytes.size(); ++k)
        if (Pattern.Fixed[k])
            Bytes[k] = Pattern.Value[k];
}

bool RowBranches(std::size_t Row) {
    // Read from the templates alone, without the rows' whole analysis: a
    // base's statements ask it of every test.
    static constexpr std::array<bool, StatementPatterns.size()> Branches = [] {
        std::array<bool, StatementPatterns.size()> Rows{};
        for (std::size_t r = 0; r < Rows.size(); ++r)
            Rows[r] = StatementPatterns[r].Template.find(BranchTail) != std::string_view::npos;
        return Rows;
    }();
    return Branches[Row];
}

bool RowIsJumpCall(std::size_t Row) {
    return Rows()[Row].CallForm == Call::Jmp;
}

} // namespace vo::compile
