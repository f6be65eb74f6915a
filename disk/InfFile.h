// The .inf sidecar that archives of the 8-bit machine's files keep next to
// each host file: one line "NAME LOAD EXEC LENGTH ..." with hexadecimal fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vo::disk {

struct InfRecord {
    std::string Name; // as written, e.g. "T.GAME" or "$.eO.GAME"
    std::optional<std::uint32_t> Load;
    std::optional<std::uint32_t> Exec;
    std::optional<std::uint32_t> Length;
    bool Locked = false; // a field "L" or "Locked" (any case) after the addresses
};

// Reads the first line of a sidecar. Returns nothing when the line holds no
// name. Address fields that are absent stay empty, and so do those from the
// first that does not parse on. Problem, when given, is set to the first
// field that does not parse, said in words ("its exec address \"zz\" is not
// a hexadecimal number ..."), or emptied: a number that is not hexadecimal,
// an address a catalogue entry cannot hold (at most 3FFFF, or FFxxxx for the
// second processor's memory) and a field after the numbers that is neither
// the lock flag nor KEY=VALUE.
std::optional<InfRecord> ParseInf(std::string_view Text, std::string* Problem = nullptr);

// The sidecar line of a file: "D.NAME LOAD EXEC LENGTH", the numbers in six
// hexadecimal digits, " L" after them for a locked file, and a line feed.
// ParseInf reads it back.
std::string InfLine(const InfRecord& Record);

// The name that tells the file's kind: the record's name without a leading
// "$." (the root directory), so "$.eO.GAME" gives "eO.GAME" and "T.GAME"
// stays "T.GAME".
std::string InfKindName(const InfRecord& Record);

} // namespace vo::disk
