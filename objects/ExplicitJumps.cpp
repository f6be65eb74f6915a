#include "objects/ExplicitJumps.h"

#include <string>

namespace vo::tidy {

namespace {

bool IsHexDigit(char C) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F');
}

// "0104: FLIP": the offset digits and the text; the whole line as text and no
// offset for a line of another form.
void Split(std::string_view Line, std::string_view& Offset, std::string_view& Text) {
    std::size_t Digits = 0;
    while (Digits < Line.size() && IsHexDigit(Line[Digits]))
        ++Digits;
    if (Digits >= 4 && Line.substr(Digits, 2) == ": ") {
        Offset = Line.substr(0, Digits);
        Text = Line.substr(Digits + 2);
    } else {
        Offset = {};
        Text = Line;
    }
}

constexpr std::string_view Jump = " GOTO 0x";

} // namespace

std::string_view JumpTarget(std::string_view RawLine) {
    std::string_view Offset, Text;
    Split(RawLine, Offset, Text);
    if (Text.starts_with("GOTO 0x"))
        return Text.substr(7);
    const std::size_t At = Text.rfind(Jump);
    if (Text.starts_with("IF ") && At != std::string_view::npos)
        return Text.substr(At + Jump.size());
    return {};
}

void WriteExplicitHandler(std::span<const std::string_view> RawLines,
                          const std::unordered_set<std::string_view>& Named, ListingStore& Out) {
    std::unordered_set<std::string_view> Labelled;
    std::string Line;
    for (const std::string_view Raw : RawLines) {
        std::string_view Offset, Text;
        Split(Raw, Offset, Text);
        if (!Offset.empty() && Named.contains(Offset) && Labelled.insert(Offset).second) {
            Out.Append("");
            Line.assign("LABEL Label").append(Offset);
            Out.Append(Line);
        }
        if (Text == "UNKNOWN COMMAND")
            continue;
        Line.assign("  ");
        const std::string_view Target = JumpTarget(Raw);
        if (Target.empty()) {
            Line.append(Text);
        } else {
            // The jump keeps its place in the line; its target becomes a name.
            Line.append(Text.substr(0, Text.size() - Target.size() - 2))
                .append("Label")
                .append(Target);
        }
        Out.Append(Line);
    }
}

} // namespace vo::tidy
