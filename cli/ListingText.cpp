/*
 * Turns text into a Listing and a Listing into text. Text whose lines all end in a bare line feed
 * comes back unchanged from reading and then writing it.
 */
#include "cli/ListingText.h"

namespace vo::cli {

Listing ReadListingText(std::string_view Text) {
    Listing Lines;
    while (!Text.empty()) {
        const std::size_t Feed = Text.find('\n');
        std::string_view Line = Text.substr(0, Feed);
        if (Feed == std::string_view::npos) {
            // The last line, having no line feed, keeps a carriage return: "a\r\nb\r" gives "a"
            // and "b\r".
            Text = {};
        } else {
            Text.remove_prefix(Feed + 1);
            if (Line.ends_with('\r'))
                Line.remove_suffix(1);
        }
        Lines.emplace_back(Line);
    }
    return Lines;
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

} // namespace vo::cli
