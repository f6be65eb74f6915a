#include "common/ListingText.h"

namespace vo {

Listing ReadListingText(std::string_view Text) {
    Listing Lines;
    ForEachListingLine(Text, [&](std::string_view Line) { Lines.emplace_back(Line); });
    return Lines;
}

void ForEachListingLine(std::string_view Text, const std::function<void(std::string_view)>& Line) {
    while (!Text.empty()) {
        std::size_t End = 0;
        while (End < Text.size() && Text[End] != '\n' && Text[End] != '\r')
            ++End;
        Line(Text.substr(0, End));
        if (End == Text.size())
            break;
        const bool Pair = Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n';
        Text.remove_prefix(End + (Pair ? 2 : 1));
    }
}

std::string WriteListingText(const Listing& Lines) {
    std::size_t Size = 0;
    for (const std::string& Line : Lines)
        Size += Line.size() + 1;
    std::string Text;
    Text.reserve(Size);
    for (const std::string& Line : Lines) {
        Text += Line;
        Text += '\n';
    }
    return Text;
}

namespace {

bool IsControl(std::uint8_t Byte) {
    return (Byte < 32 && Byte != '\t' && Byte != '\n' && Byte != '\f' && Byte != '\r') ||
           Byte == 127;
}

// The number of continuation bytes a UTF-8 lead byte announces; -1 for a
// byte that cannot lead.
int ContinuationsAfter(std::uint8_t Lead) {
    if (Lead < 0x80)
        return 0;
    if (Lead >= 0xC2 && Lead <= 0xDF)
        return 1;
    if (Lead >= 0xE0 && Lead <= 0xEF)
        return 2;
    if (Lead >= 0xF0 && Lead <= 0xF4)
        return 3;
    return -1;
}

} // namespace

bool LooksLikeText(std::span<const std::uint8_t> Bytes) {
    for (std::size_t i = 0; i < Bytes.size();) {
        if (Bytes[i] >= 32 && Bytes[i] < 127) { // printable ASCII, most of any listing
            ++i;
            continue;
        }
        if (IsControl(Bytes[i]))
            return false;
        const int More = ContinuationsAfter(Bytes[i]);
        if (More < 0 || Bytes.size() - i - 1 < static_cast<std::size_t>(More))
            return false;
        for (int k = 1; k <= More; ++k)
            if ((Bytes[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(More) + 1;
    }
    return true;
}

} // namespace vo
