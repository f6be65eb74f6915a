#include "objects/TidyText.h"

namespace vo::tidy {

namespace {

constexpr char Folded(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool SameFolded(std::string_view X, std::string_view Y) {
    for (std::size_t k = 0; k < Y.size(); ++k)
        if (Folded(X[k]) != Folded(Y[k]))
            return false;
    return true;
}

// Whether the first Count characters of Line hold the letter Lower in either
// case.
bool HoldsLetter(std::string_view Line, std::size_t Count, char Lower) {
    for (std::size_t i = 0; i < Count; ++i)
        if (static_cast<char>(Line[i] | 0x20) == Lower)
            return true;
    return false;
}

// Whether Line ends in "GOTO 0x" and then L, the first "GOTO" standing at
// Found.
bool EndsInJumpTo(std::string_view Line, std::size_t Found, std::string_view L) {
    return Found != std::string_view::npos && Found + 7 + L.size() == Line.size() &&
           Line[Found + 4] == ' ' && Line[Found + 5] == '0' &&
           static_cast<char>(Line[Found + 6] | 0x20) == 'x';
}

} // namespace

std::size_t FindFolded(std::string_view Line, std::string_view From, std::size_t Start) {
    if (From.empty() || From.size() > Line.size())
        return std::string_view::npos;
    const std::size_t Last = Line.size() - From.size();
    const char Lead = Folded(From[0]);
    // Only the two cases of a letter differ in the bit 0x20 alone; any other
    // character folds to nothing but itself.
    const char Fold = Lead >= 'a' && Lead <= 'z' ? 0x20 : 0;
    for (std::size_t i = Start; i <= Last; ++i)
        if (static_cast<char>(Line[i] | Fold) == Lead && SameFolded(Line.substr(i), From))
            return i;
    return std::string_view::npos;
}

void ReplaceAll(std::string& Line, std::string_view From, std::string_view To) {
    std::size_t Found = FindFolded(Line, From);
    if (Found == std::string_view::npos)
        return;
    if (FindFolded(Line, From, Found + From.size()) == std::string_view::npos) {
        Line.replace(Found, From.size(), To); // the usual case: one occurrence
        return;
    }
    // The result is built once, piece by piece, so that many occurrences in
    // a long line cost no more than one pass over it.
    std::string Out;
    Out.reserve(Line.size());
    std::size_t Kept = 0;
    for (; Found != std::string_view::npos; Found = FindFolded(Line, From, Kept)) {
        Out.append(Line, Kept, Found - Kept);
        Out.append(To);
        Kept = Found + From.size();
    }
    Out.append(Line, Kept);
    Line = std::move(Out);
}

std::string_view LabelText(std::string_view Line) {
    const std::size_t Found = Line.find("GOTO");
    const std::size_t Skip = Found == std::string_view::npos ? 6 : Found + 7;
    return Line.size() > Skip ? Line.substr(Skip) : std::string_view();
}

void DropJump(std::string& Line, std::string_view L) {
    // When the line ends in that jump and no "g" of another "goto" stands
    // before it, the end is the one place.
    const std::size_t Found = Line.find("GOTO");
    if (EndsInJumpTo(Line, Found, L) && Found >= 1 && Line[Found - 1] == ' ' &&
        !HoldsLetter(Line, Found - 1, 'g')) {
        Line.resize(Found - 1);
        return;
    }
    ReplaceAll(Line, std::string(" GOTO 0x").append(L), "");
}

void NameJumpTarget(std::string& Line, std::string_view L) {
    // When the line ends in a jump to L and no "x" stands before it, the
    // jump is the one place.
    const std::size_t Found = Line.find("GOTO");
    if (EndsInJumpTo(Line, Found, L) && !HoldsLetter(Line, Found + 6, 'x')) {
        Line.replace(Found + 5, 2, "Label");
        return;
    }
    ReplaceAll(Line, std::string("0x").append(L), std::string("Label").append(L));
}

} // namespace vo::tidy
