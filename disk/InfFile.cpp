// .inf sidecar lines: blank-separated fields, the name first.
#include "disk/InfFile.h"

#include "common/Text.h"

#include <cstdio>
#include <vector>

namespace vo::disk {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> SplitFields(std::string_view Line) {
    std::vector<std::string_view> Fields;
    std::size_t At = 0;
    while (At < Line.size()) {
        while (At < Line.size() && IsBlank(Line[At]))
            ++At;
        const std::size_t Start = At;
        while (At < Line.size() && !IsBlank(Line[At]))
            ++At;
        if (At > Start)
            Fields.push_back(Line.substr(Start, At - Start));
    }
    return Fields;
}

// At most 8 hexadecimal digits.
std::optional<std::uint32_t> ParseHexField(std::string_view Field) {
    const std::optional<std::uint64_t> Value = ParseHex(Field, 8, true);
    if (!Value)
        return std::nullopt;
    return static_cast<std::uint32_t>(*Value);
}

} // namespace

std::optional<InfRecord> ParseInf(std::string_view Text) {
    const std::size_t LineEnd = Text.find_first_of("\r\n");
    const std::vector<std::string_view> Fields = SplitFields(Text.substr(0, LineEnd));
    if (Fields.empty())
        return std::nullopt;
    InfRecord Record;
    Record.Name = std::string(Fields[0]);
    std::optional<std::uint32_t>* Numbers[] = {&Record.Load, &Record.Exec, &Record.Length};
    std::size_t Next = 1;
    for (auto* Number : Numbers) {
        if (Next >= Fields.size())
            break;
        *Number = ParseHexField(Fields[Next]);
        if (!*Number)
            break;
        ++Next;
    }
    for (; Next < Fields.size(); ++Next)
        if (Fields[Next] == "L" || Fields[Next] == "Locked")
            Record.Locked = true;
    return Record;
}

std::string InfLine(const InfRecord& Record) {
    std::string Line = Record.Name;
    for (const auto& Number : {Record.Load, Record.Exec, Record.Length}) {
        char Text[16];
        std::snprintf(Text, sizeof Text, " %06X", Number.value_or(0));
        Line += Text;
    }
    return Line + (Record.Locked ? " L\n" : "\n");
}

std::string InfKindName(const InfRecord& Record) {
    if (Record.Name.size() > 2 && Record.Name.starts_with("$."))
        return Record.Name.substr(2);
    return Record.Name;
}

} // namespace vo::disk
