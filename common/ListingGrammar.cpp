/*
 * Turns a listing line into a record by peeling it from the outside in: separator test, indent,
 * offset prefix, trailing blanks, then a choice by first letter and keyword. ReadListingLine
 * settles the header, definition and label words itself and hands other lines that start with a
 * keyword letter to ReadStatement, which tells jumps, conditions and block ends from plain
 * statements. The offset-column functions serve the step before that, since the column has to come
 * off before a line is classified. The condition helpers take the word of an IF line. Nothing is
 * kept between lines, and the views returned point into the caller's text, which must outlive
 * them.
 */
#include "common/ListingGrammar.h"

#include "common/Text.h"

namespace vo {

namespace {

constexpr std::size_t OffsetDigitsAtLeast = 4;
// Eight hex digits are 32 bits, so an accepted offset fits std::uint32_t and the cast in
// OffsetOfDigits loses nothing.
constexpr std::size_t OffsetDigitsAtMost = 8;

std::string_view WithoutTrailingBlanks(std::string_view Text) {
    const std::size_t Last = Text.find_last_not_of(' ');
    return Last == std::string_view::npos ? std::string_view() : Text.substr(0, Last + 1);
}

// What follows Lead and its blank, or nothing when Text does not begin so.
template <std::size_t N>
std::optional<std::string_view> After(std::string_view Text, const char (&Lead)[N]) {
    constexpr std::size_t Size = N - 1;
    // The size test comes first because it guards Text[Size]. A bare "GOTO" therefore gives
    // nothing, as does a longer word such as "GOTOX".
    if (Text.size() <= Size || Text[Size] != ' ' || !BeginsWith(Text, Lead))
        return std::nullopt;
    return WithoutLeadingBlanks(Text.substr(Size + 1));
}

// How many upper-case hex digits Text begins with.
std::size_t LeadingHexDigits(std::string_view Text) {
    std::size_t n = 0;
    while (n < Text.size() && HexDigitValue(Text[n]) >= 0)
        ++n;
    return n;
}

std::optional<std::uint32_t> OffsetOfDigits(std::string_view Digits) {
    if (Digits.size() < OffsetDigitsAtLeast || Digits.size() > OffsetDigitsAtMost)
        return std::nullopt;
    const std::optional<std::uint64_t> Value = ParseHex(Digits, OffsetDigitsAtMost);
    if (!Value)
        return std::nullopt;
    return static_cast<std::uint32_t>(*Value);
}

// Where the last " GOTO " stands in Text; npos when it stands nowhere. Each
// place is looked at by its G first.
std::size_t FindLastJump(std::string_view Text) {
    constexpr std::size_t Size = 6; // " GOTO "
    // Stopping at End >= Size keeps End - Size from wrapping below zero. In "KEY GOTO Label00F0"
    // (18 characters) the match comes at End 9, giving 3.
    for (std::size_t End = Text.size(); End >= Size; --End)
        if (Text[End - Size + 1] == 'G' && BeginsWith(Text.substr(End - Size), " GOTO "))
            return End - Size;
    return std::string_view::npos;
}

// Needs Read.Text set and not empty, as its first character is read unchecked; ReadListingLine
// deals with empty lines before calling.
void ReadStatement(ListingLine& Read) {
    const std::string_view Text = Read.Text;
    Read.Word = Text;
    // Each test looks at the first letter before the words.
    const char First = Text[0];
    if (First != 'E' && First != 'G' && First != 'I') {
        Read.Kind = LineKind::Statement;
    } else if (IsText(Text, "ELSE")) {
        Read.Kind = LineKind::Else;
    } else if (IsText(Text, "ENDIF")) {
        Read.Kind = LineKind::EndIf;
    } else if (IsText(Text, "END")) {
        // The bare hit load must be tested before the general IF, which would otherwise take it as
        // a block opener with the word "HITBY".
        Read.Kind = LineKind::End;
    } else if (IsText(Text, "IF HITBY")) {
        Read.Kind = LineKind::HitLoad;
    } else if (const auto Target = First == 'G' ? After(Text, "GOTO") : std::nullopt) {
        Read.Kind = LineKind::Goto;
        Read.Target = *Target;
    } else if (const auto Condition = First == 'I' ? After(Text, "IF") : std::nullopt) {
        // The jump is the last thing on the line: conditions hold no GOTO.
        const std::size_t Jump = FindLastJump(*Condition);
        if (Jump != std::string_view::npos) {
            Read.Kind = LineKind::IfGoto;
            Read.Word = WithoutTrailingBlanks(Condition->substr(0, Jump));
            Read.Target = WithoutLeadingBlanks(Condition->substr(Jump + 6));
        } else {
            Read.Kind = LineKind::If;
            Read.Word = *Condition;
        }
    } else {
        Read.Kind = LineKind::Statement;
    }
}

} // namespace

std::optional<std::uint32_t> RawStatementOffset(std::string_view Line) {
    // Four digits and ": " at the least.
    if (Line.size() < OffsetDigitsAtLeast + 2 || HexDigitValue(Line[0]) < 0)
        return std::nullopt;
    const std::size_t Digits = LeadingHexDigits(Line);
    // Digits is at most the line's size, so substr cannot throw; a line of digits alone yields an
    // empty piece and fails the comparison.
    if (Line.substr(Digits, 2) != ": ")
        return std::nullopt;
    return OffsetOfDigits(Line.substr(0, Digits));
}

ListingLine ReadListingLine(std::string_view Line) {
    ListingLine Read;
    // Tested on the line as given, before any trimming: 40 hyphens with an indent, or 39 of them,
    // end up as a Statement.
    if (Line.size() == SeparatorLineLength && Line[0] == '-' &&
        Line.find_first_not_of('-') == std::string_view::npos) {
        Read.Kind = LineKind::Separator;
        Read.Text = Read.Word = Line;
        return Read;
    }
    std::string_view Rest = Line.starts_with(' ') ? WithoutLeadingBlanks(Line) : Line;
    Read.Indent = Line.size() - Rest.size();
    if (const std::optional<std::uint32_t> Offset = !Rest.empty() && HexDigitValue(Rest[0]) >= 0
                                                        ? RawStatementOffset(Rest)
                                                        : std::nullopt) {
        Read.Offset = Offset;
        // Digits hold no colon, so the first ": " found is the one that ends the prefix. "00F0:
        // FLIP" leaves "  FLIP", and the indent becomes 2, replacing any counted before the
        // offset.
        Rest = Rest.substr(Rest.find(": ") + 2);
        Read.Indent = Rest.size() - WithoutLeadingBlanks(Rest).size();
        Rest = WithoutLeadingBlanks(Rest);
    }
    if (Rest.ends_with(' '))
        Rest = WithoutTrailingBlanks(Rest);
    Read.Text = Rest;
    Read.Word = Rest;
    // Must precede the tests of Rest[0]. A line with nothing after its offset is Empty too, yet
    // keeps its Offset.
    if (Rest.empty()) {
        Read.Kind = LineKind::Empty;
    } else if (!IsKeywordStart(Rest[0])) {
        Read.Kind = LineKind::Statement;
    } else if (Rest[0] == 'A' && BeginsWith(Rest, "Author:") && !Read.Offset) {
        Read.Kind = LineKind::Author;
        // Drops the seven characters of "Author:" and at most one blank, so further blanks stay in
        // the name.
        Read.Word = Rest.substr(Rest.size() > 7 && Rest[7] == ' ' ? 8 : 7);
    } else if (const auto Name = Rest[0] == 'N' ? After(Rest, "NAME") : std::nullopt;
               Name && !Read.Offset) {
        Read.Kind = LineKind::Name;
        Read.Word = *Name;
    } else if (const auto Part = Rest[0] == 'D' ? After(Rest, "DEFINE") : std::nullopt;
               Part && !Read.Offset) {
        Read.Word = *Part;
        Read.Kind = IsText(*Part, "TYPE")     ? LineKind::DefineType
                    : IsText(*Part, "ACTION") ? LineKind::DefineAction
                    : IsText(*Part, "HITS")   ? LineKind::DefineHits
                                              : LineKind::Define;
    } else if (const auto Label = Rest[0] == 'L' ? After(Rest, "LABEL") : std::nullopt) {
        Read.Kind = LineKind::Label;
        Read.Word = *Label;
    } else {
        ReadStatement(Read);
    }
    return Read;
}

bool HasOffsetColumn(std::string_view FirstLine) {
    const OffsetColumn Split = SplitOffsetColumn(FirstLine);
    // The shorter Rest proves that a column was removed; without that test a plain "Author" line
    // would pass as well.
    return Split.Rest.size() < FirstLine.size() && Split.Rest.starts_with("Author");
}

OffsetColumn SplitOffsetColumn(std::string_view Line) {
    constexpr std::size_t Blank = OffsetDigitsAtLeast + 1;
    // Exactly five blanks are taken, so the listing's own indent survives: seven blanks before
    // "FLIP" leave "  FLIP".
    if (Line.size() >= Blank &&
        Line.substr(0, Blank).find_first_not_of(' ') == std::string_view::npos)
        return {std::nullopt, Line.substr(Blank)};
    const std::size_t Digits = LeadingHexDigits(Line);
    if (Digits < Line.size() && Line[Digits] == ' ') {
        // Fewer than four or more than eight digits make no column, and the line is then returned
        // whole. "00F0 FLIP" gives offset 240 and "FLIP".
        if (const std::optional<std::uint32_t> Offset = OffsetOfDigits(Line.substr(0, Digits)))
            return {Offset, Line.substr(Digits + 1)};
    }
    return {std::nullopt, Line};
}

bool IsJoinedHitTest(std::string_view Condition) {
    if (Condition.starts_with("NOT "))
        Condition.remove_prefix(4);
    // Only the beginning is compared; what follows "Character" is not checked.
    return Condition.starts_with("HITBY Character");
}

TestCondition ReadCondition(std::string_view Condition) {
    // Takes off a single NOT, so Word can be passed with Negated to AppendOppositeTest.
    if (Condition.starts_with("NOT "))
        return {Condition.substr(4), true};
    return {Condition, false};
}

// Condition must come without its NOT, as ReadCondition returns it: "NOT KEY" split into KEY and
// true appends "IF KEY". Out keeps what it already holds.
void AppendOppositeTest(std::string& Out, std::string_view Condition, bool Negated) {
    Out.append(Negated ? "IF " : "IF NOT ").append(Condition);
}

} // namespace vo
