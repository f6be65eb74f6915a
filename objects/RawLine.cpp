/*
 * Splits a raw listing line into offset and text, then classes the text by its jump. The views in
 * the result point into the caller's characters, which must outlive them.
 */
#include "objects/RawLine.h"

namespace vo {

namespace {

constexpr bool IsHexDigit(char C) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F');
}

constexpr std::string_view Jump = " GOTO 0x";

} // namespace

std::size_t LeadingHexDigits(std::string_view Line) {
    std::size_t Digits = 0;
    while (Digits < Line.size() && IsHexDigit(Line[Digits]))
        ++Digits;
    return Digits;
}

RawLine ReadRawLine(std::string_view Line) {
    RawLine Read;
    const std::size_t Digits = LeadingHexDigits(Line);
    // Offsets past 0xFFFF have more than four digits, so four is only the least.
    if (Digits >= 4 && Line.substr(Digits, 2) == ": ") {
        Read.Offset = Line.substr(0, Digits);
        Read.Text = Line.substr(Digits + 2);
    } else {
        Read.Text = Line;
    }
    const std::string_view Text = Read.Text;
    if (Text == "UNKNOWN COMMAND") {
        Read.What = RawLine::Kind::Skipped;
    } else if (Text.starts_with("GOTO 0x") && Text.size() > 7) {
        Read.What = RawLine::Kind::Jump;
        Read.Target = Text.substr(7);
    } else if (Text.starts_with("IF ")) {
        const std::size_t At = Text.rfind(Jump);
        // Without a target, as in "IF HITBY", the line stays a Statement.
        if (At != std::string_view::npos && At + Jump.size() < Text.size()) {
            Read.What = RawLine::Kind::Conditional;
            Read.Target = Text.substr(At + Jump.size());
            const bool Not = Text.starts_with("IF NOT ");
            Read.JumpWhenHolds = !Not;
            const std::size_t From = Not ? 7 : 3;
            // In "IF GOTO 0x0110" the jump begins at 2, before From at 3; At - From would wrap, so
            // the condition is left empty.
            Read.Condition = At > From ? Text.substr(From, At - From) : std::string_view();
        }
    }
    return Read;
}

} // namespace vo
