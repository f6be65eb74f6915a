#include "cli/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace vo::cli {
namespace {

// The length of the valid UTF-8 sequence of a printable character at the
// start of Text, or 0.
std::size_t PrintableSequence(std::string_view Text) {
    const auto Byte = [&](std::size_t i) { return static_cast<std::uint8_t>(Text[i]); };
    const std::uint8_t Lead = Byte(0);
    if (Lead >= 0x20 && Lead < 0x7F)
        return 1;
    std::size_t Length = 0;
    std::uint8_t Low = 0x80, High = 0xBF; // the range of the second byte
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2;
        if (Lead == 0xC2)
            Low = 0xA0; // U+0080 to U+009F are the C1 controls
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        if (Lead == 0xE0)
            Low = 0xA0;
        if (Lead == 0xED)
            High = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        if (Lead == 0xF0)
            Low = 0x90;
        if (Lead == 0xF4)
            High = 0x8F;
    }
    if (Length == 0 || Text.size() < Length || Byte(1) < Low || Byte(1) > High)
        return 0;
    for (std::size_t i = 2; i < Length; ++i)
        if (Byte(i) < 0x80 || Byte(i) > 0xBF)
            return 0;
    return Length;
}

} // namespace

std::string Escaped(std::string_view Text) {
    std::string Shown;
    Shown.reserve(Text.size());
    while (!Text.empty()) {
        if (const std::size_t Length = PrintableSequence(Text)) {
            Shown += Text.substr(0, Length);
            Text.remove_prefix(Length);
            continue;
        }
        char Escape[8];
        std::snprintf(Escape, sizeof Escape, "\\x%02X", static_cast<std::uint8_t>(Text[0]));
        Shown += Escape;
        Text.remove_prefix(1);
    }
    return Shown;
}

} // namespace vo::cli
