// The text rules the tidy passes are made of. Characters are counted from 1
// in the rules' wording and from 0 here; tests are exact and case-sensitive,
// and replacements ignore letter case (ASCII letters only, as in the C
// locale).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vo::tidy {

// The text of a statement line: from its seventh character on, after the
// offset, the colon and the blank; empty for a line of six characters or
// fewer.
constexpr std::string_view TextOf(std::string_view Line) {
    return Line.size() > 6 ? Line.substr(6) : std::string_view();
}

constexpr bool BeginsWith(std::string_view X, std::string_view Y) {
    return X.starts_with(Y);
}

// An empty Y is found nowhere, as nothing is found in an empty line.
constexpr bool Contains(std::string_view X, std::string_view Y) {
    return !Y.empty() && X.find(Y) != std::string_view::npos;
}

// The first four characters of a line, or the whole of a shorter one: the
// offset digits of a statement line, which the passes search lines by.
constexpr std::string_view FirstFour(std::string_view Line) {
    return Line.substr(0, 4);
}

// A line that ends a handler: a DEFINE line or the separator line.
constexpr bool EndsHandler(std::string_view Line) {
    return BeginsWith(Line, "DEFINE") || BeginsWith(Line, "-");
}

// A line that stands at the margin and starts a new part of the layout.
constexpr bool StartsSection(std::string_view Line) {
    return BeginsWith(Line, "DEFINE") || BeginsWith(Line, "LABEL");
}

// A conditional line that keeps its jump (IF c GOTO LabelXXXX), or the bare
// first half of a hit test: neither opens a block.
constexpr bool OpensNoBlock(std::string_view Line) {
    return Line == "IF HITBY" || (BeginsWith(Line, "IF ") && Contains(Line, "GOTO"));
}

// Where From first occurs in Line at or after Start without regard to letter
// case; npos when it does not.
std::size_t FindFolded(std::string_view Line, std::string_view From, std::size_t Start = 0);

// Every occurrence of From, found left to right without overlap and without
// regard to letter case, replaced by To. Linear in the length of the line.
void ReplaceAll(std::string& Line, std::string_view From, std::string_view To);

// The label text of a line: with n its length and p the position of its
// first "GOTO" (from 1), the last n - p - 6 characters. For a line that ends
// in a jump these are the target's digits.
std::string_view LabelText(std::string_view Line);

// Takes " GOTO 0x" + L away wherever it occurs, L being the label text of
// Line: the jump leaves a conditional line and the condition remains.
void DropJump(std::string& Line, std::string_view L);

// Writes "Label" + L for every "0x" + L: GOTO 0x0456 becomes GOTO Label0456.
void NameJumpTarget(std::string& Line, std::string_view L);

} // namespace vo::tidy
