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

// The fields are views into Line, so they last only as long as the caller's text. A run of blanks
// parts two fields just as one does, and blanks at either end give no empty field.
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
    // Eight hexadecimal digits are 32 bits, so the narrowing loses nothing.
    return static_cast<std::uint32_t>(*Value);
}

bool IsLockFlag(std::string_view Field) {
    std::string Upper;
    for (const char c : Field)
        Upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return Upper == "L" || Upper == "LOCKED";
}

// An address a catalogue entry holds as written: 18 bits, or FFxxxx, which
// the filing system keeps as 3xxxx (the second processor's memory).
bool FitsAnEntry(std::uint32_t Address) {
    return Address <= 0x3FFFF || (Address >= 0xFF0000 && Address <= 0xFFFFFF);
}

// "its WHAT "FIELD" WHY".
std::string FieldProblem(std::string_view What, std::string_view Field, std::string_view Why) {
    std::string Text = "its ";
    Text.append(What).append(" \"").append(Field).append("\" ").append(Why);
    return Text;
}

} // namespace

std::optional<InfRecord> ParseInf(std::string_view Text, std::string* Problem) {
    std::string Ignored;
    std::string& Said = Problem != nullptr ? *Problem : Ignored;
    // Emptied before any return, so a string the caller uses again does not keep an earlier line's
    // problem.
    Said.clear();
    const std::size_t LineEnd = Text.find_first_of("\r\n");
    // Without a line end LineEnd is npos, and substr then takes the whole text.
    const std::vector<std::string_view> Fields = SplitFields(Text.substr(0, LineEnd));
    if (Fields.empty())
        return std::nullopt;
    InfRecord Record;
    Record.Name = std::string(Fields[0]);
    struct Number {
        std::optional<std::uint32_t>* Value;
        const char* What;
        bool Address;
    };
    // The order here is the order of the fields in the line. The pointers lead into Record, so
    // each number lands in its member as soon as it passes.
    const Number Numbers[] = {{&Record.Load, "load address", true},
                              {&Record.Exec, "exec address", true},
                              {&Record.Length, "length", false}};
    std::size_t Next = 1;
    // Next stays on the first field not taken as a number. For "T.GAME 1900 8023 L" the loop stops
    // at field 3, Length stays empty, and the loop after this one finds the flag.
    for (const Number& N : Numbers) {
        if (Next >= Fields.size())
            break;
        // The lock flag may follow fewer fields than all three.
        if (IsLockFlag(Fields[Next]))
            break;
        const std::optional<std::uint32_t> Value = ParseHexField(Fields[Next]);
        if (!Value) {
            Said = FieldProblem(N.What, Fields[Next],
                                "is not a hexadecimal number of at most 8 digits");
            // What was read so far is still returned. The fields after the bad one are not looked
            // at, so a lock flag there leaves Locked false.
            return Record;
        }
        if (N.Address && !FitsAnEntry(*Value)) {
            Said = FieldProblem(N.What, Fields[Next],
                                "does not fit a catalogue entry: give at most 3FFFF, or FFxxxx "
                                "for the second processor");
            return Record;
        }
        *N.Value = Value;
        ++Next;
    }
    // KEY=VALUE fields are passed over without being kept, so InfLine cannot write them again.
    for (; Next < Fields.size(); ++Next) {
        if (IsLockFlag(Fields[Next])) {
            Record.Locked = true;
        } else if (Fields[Next].find('=') == std::string_view::npos) {
            Said = FieldProblem("field", Fields[Next],
                                "after the numbers is neither the lock flag L (or Locked) nor "
                                "KEY=VALUE");
            return Record;
        }
    }
    return Record;
}

std::string InfLine(const InfRecord& Record) {
    std::string Line = Record.Name;
    for (const auto& Number : {Record.Load, Record.Exec, Record.Length}) {
        char Text[16];
        // An absent number is written as zero, since the fields are told by position; ParseInf
        // then reads it back as 0, not as absent. Six digits are the least width, so 1900 gives
        // 001900, and Text has room for a full eight.
        std::snprintf(Text, sizeof Text, " %06X", Number.value_or(0));
        Line += Text;
    }
    return Line + (Record.Locked ? " L\n" : "\n");
}

std::string InfKindName(const InfRecord& Record) {
    // A name of "$." alone is kept as it is, so that stripping the root never leaves an empty
    // name.
    if (Record.Name.size() > 2 && Record.Name.starts_with("$."))
        return Record.Name.substr(2);
    return Record.Name;
}

} // namespace vo::disk
