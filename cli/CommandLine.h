// Parsing a command's arguments into operands and options.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vo::cli {

// The command line is wrong; what() says how.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An option of a command, with what its help says of it.
struct OptionInfo {
    std::string_view Name;  // "--raw", "-o"
    std::string_view Value; // the value's name in help ("OUT"), empty for a flag
    bool Required = false;
    std::string_view Help = {};
    // The values a shell may complete (for --as); empty: any value.
    std::span<const std::string_view> Choices = {};

    bool TakesValue() const { return !Value.empty(); }
};

struct ParsedArgs {
    std::vector<std::string> Operands;
    std::map<std::string, std::string, std::less<>> Options; // flags map to ""

    bool Has(std::string_view Name) const { return Options.find(Name) != Options.end(); }
    // The option's value, or Default when it was not given.
    std::string Value(std::string_view Name, std::string_view Default = {}) const;
};

// Splits Args into one operand for each of OperandNames and the options.
// A value follows its option ("-o OUT", "--as eO") or, for long options,
// an equals sign ("--as=eO"); "--" ends the options; "-" is an operand or a
// value. A repeated option keeps its last value. Throws UsageError on an
// unknown option, a missing value or operand, a missing required option, or
// an operand too many.
ParsedArgs ParseArgs(std::span<const std::string> Args, std::span<const OptionInfo> Options,
                     std::span<const std::string_view> OperandNames);

} // namespace vo::cli
