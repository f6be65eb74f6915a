// Listings compared up to the names of their labels.
#pragma once

#include "common/VOTypes.h"

#include <cctype>
#include <map>
#include <string>

namespace vo::test {

// Label names stand for offsets, which move when code before them grows or
// shrinks: each name "LabelXXXX" becomes the order of its first use.
inline Listing WithLabelsNumbered(const Listing& Lines) {
    std::map<std::string, std::string> Names;
    Listing Out;
    for (const std::string& Line : Lines) {
        std::string Copy = Line;
        for (std::size_t At = Copy.find("Label"); At != std::string::npos;
             At = Copy.find("Label", At + 1)) {
            std::size_t End = At + 5;
            while (End < Copy.size() && std::isxdigit(static_cast<unsigned char>(Copy[End])))
                ++End;
            const std::string Name = Copy.substr(At, End - At);
            std::string Number = "L";
            Number += std::to_string(Names.size());
            const auto [It, New] = Names.try_emplace(Name, Number);
            Copy.replace(At, End - At, It->second);
        }
        Out.push_back(Copy);
    }
    return Out;
}

} // namespace vo::test
