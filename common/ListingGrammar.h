// The one reading of a listing line. Token and object listings, raw and
// tidied, with or without an offset column, are made of the same few kinds
// of line; everything that reads a listing (the compile step, the control
// flow check, the window's reading rules and its highlighter) classifies a
// line here and works on the record.
#pragma once

#include "common/Text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vo {

enum class LineKind : std::uint8_t {
    Empty,        // nothing but blanks
    Author,       // "Author: " and the name
    Separator,    // the 40 hyphens that begin a character's section
    Name,         // NAME Word
    DefineType,   // DEFINE TYPE
    DefineAction, // DEFINE ACTION
    DefineHits,   // DEFINE HITS
    Define,       // DEFINE and any other word
    Label,        // LABEL Word
    If,           // IF Word: opens a block up to its ENDIF
    IfGoto,       // IF Word GOTO Target: a conditional jump, no block
    Else,         // ELSE
    EndIf,        // ENDIF
    Goto,         // GOTO Target
    HitLoad,      // a bare IF HITBY: loads the hit value, opens no block
    End,          // END
    Statement,    // any other line: a statement, a flag name, a byte
};

// A line as read. The views point into the line given.
struct ListingLine {
    LineKind Kind = LineKind::Empty;
    // The file offset a raw statement line begins with ("00F0: ...").
    std::optional<std::uint32_t> Offset;
    // How many blanks indent the line (after any offset prefix).
    std::size_t Indent = 0;
    // The line without its indent, offset prefix and trailing blanks.
    std::string_view Text;
    // The name of an Author line; the word of a NAME, DEFINE or LABEL line;
    // the condition of an IF line ("KEY", "NOT MOVING", "HITBY Character5");
    // for any other kind the same as Text.
    std::string_view Word;
    // Where a GOTO or IF ... GOTO line goes, as written ("Label00F0",
    // "0x00FA"); empty for the other kinds.
    std::string_view Target;
};

inline constexpr std::size_t SeparatorLineLength = 40;

// Reads one line of a listing written without an offset column.
ListingLine ReadListingLine(std::string_view Line);

// Every word a line of another kind than a statement begins with starts
// with one of these letters: a line that starts otherwise is a statement.
constexpr bool IsKeywordStart(char C) {
    switch (C) {
    case 'A': // Author
    case 'D': // DEFINE
    case 'E': // ELSE, END, ENDIF
    case 'G': // GOTO
    case 'I': // IF
    case 'L': // LABEL
    case 'N': // NAME
        return true;
    default:
        return false;
    }
}

// The kind that ReadListingLine reads Line as, when its text is the whole
// line and its first characters tell the kind: no indent, offset, trailing
// blank or keyword but a whole END, ENDIF or ELSE. A Statement, End, EndIf
// or Else; nothing says only that the full read is needed. Most lines of
// damaged code ("D5"), most statements ("FLIP") and a block's ends are told
// so. Inline, as the control-flow check asks it of every line of a tidied
// listing.
inline std::optional<LineKind> BareLineKind(std::string_view Line) {
    // Every line of another kind is longer: "END" is the shortest.
    if (Line.size() <= 2) {
        if (!Line.empty() && Line[0] != ' ' && Line.back() != ' ')
            return LineKind::Statement;
        return std::nullopt;
    }
    if (Line[0] == ' ' || Line[0] == '-' || Line.back() == ' ')
        return std::nullopt;
    // Four hex digits and ": " may begin an offset prefix.
    if (Line.size() >= 6 && HexDigitValue(Line[0]) >= 0 && HexDigitValue(Line[1]) >= 0 &&
        HexDigitValue(Line[2]) >= 0 && HexDigitValue(Line[3]) >= 0)
        return std::nullopt;
    if (!IsKeywordStart(Line[0]))
        return LineKind::Statement;
    // A line of another kind begins with its keyword.
    bool Keyword = false;
    switch (Line[0]) {
    case 'A':
        Keyword = BeginsWith(Line, "Author:");
        break;
    case 'D':
        Keyword = BeginsWith(Line, "DEFINE ");
        break;
    case 'E':
        if (IsText(Line, "END"))
            return LineKind::End;
        if (IsText(Line, "ENDIF"))
            return LineKind::EndIf;
        if (IsText(Line, "ELSE"))
            return LineKind::Else;
        break;
    case 'G':
        Keyword = BeginsWith(Line, "GOTO ");
        break;
    case 'I':
        Keyword = BeginsWith(Line, "IF ");
        break;
    case 'L':
        Keyword = BeginsWith(Line, "LABEL ");
        break;
    case 'N':
        Keyword = BeginsWith(Line, "NAME ");
        break;
    default:
        break;
    }
    if (Keyword)
        return std::nullopt;
    return LineKind::Statement;
}

// The offset column that `vo list --offsets` puts before each line: at
// least four hex digits and a blank, or five blanks where the line came from
// no statement.
struct OffsetColumn {
    std::optional<std::uint32_t> Offset;
    std::string_view Rest; // the line after the column
};

// Whether a listing's first line begins with the offset column, as every
// line of such a listing does.
bool HasOffsetColumn(std::string_view FirstLine);

// Splits a line of a listing with an offset column. A line without one (an
// empty line, a line typed in by hand) is all Rest.
OffsetColumn SplitOffsetColumn(std::string_view Line);

// The statement offset a raw listing line begins with: at least four
// upper-case hex digits, then ": ". Nothing for any other line.
std::optional<std::uint32_t> RawStatementOffset(std::string_view Line);

// Whether a condition (the word of an IF line) is the hit test joined from
// IF HITBY and its comparison: "HITBY CharacterN", with or without NOT.
bool IsJoinedHitTest(std::string_view Condition);

// A condition apart from its NOT: "NOT KEY" is KEY, negated.
struct TestCondition {
    std::string_view Word;
    bool Negated = false;
};
TestCondition ReadCondition(std::string_view Condition);

// Appends the test the other way round, as its line begins: "IF NOT KEY"
// for KEY, "IF KEY" for KEY negated. The raw listing's test that jumps past
// a block and the tidied block's IF line are each other's opposites.
void AppendOppositeTest(std::string& Out, std::string_view Condition, bool Negated);

} // namespace vo
