// A line of a raw object listing, read: its offset, its text, and what the
// statement does to the control flow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vo {

struct RawLine {
    enum class Kind : std::uint8_t {
        Statement,   // runs on to the next line; END ends the handler
        Conditional, // IF c GOTO 0xXXXX, IF NOT c GOTO 0xXXXX
        Jump,        // GOTO 0xXXXX
        Skipped,     // UNKNOWN COMMAND: no statement of a tidied listing
    };
    std::string_view Offset; // the hexadecimal digits before ": "; empty for a line of another form
    std::string_view Text;   // after ": ", or the whole line of another form
    Kind What = Kind::Statement;
    std::string_view Target;    // the digits after "GOTO 0x"
    std::string_view Condition; // a conditional's condition, without IF or IF NOT
    bool JumpWhenHolds = false; // IF c GOTO: jumps when c holds; IF NOT c GOTO: when it does not
    // The text up to the target's "0x": "IF NOT KEY GOTO " for "IF NOT KEY GOTO 0x0110".
    std::string_view BeforeTarget() const {
        return Text.substr(0, Text.size() - Target.size() - 2);
    }
};

RawLine ReadRawLine(std::string_view Line);

// How many hexadecimal digits a line begins with: its offset's, in a line
// that has one.
std::size_t LeadingHexDigits(std::string_view Line);

} // namespace vo
