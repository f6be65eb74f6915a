/*
 * Sorts a command's arguments into operands and options, guided by tables the caller passes in.
 * ParseArgs walks the arguments once from left to right, looking each option up through
 * FindOption, and checks the operand count and the required options only afterwards, since both
 * depend on the whole line. The first problem found throws, so no partial result gets out.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <optional>

namespace vo::cli {
namespace {

const OptionInfo* FindOption(std::span<const OptionInfo> Options, std::string_view Name) {
    const auto Found = std::find_if(Options.begin(), Options.end(),
                                    [Name](const OptionInfo& Info) { return Info.Name == Name; });
    // The result points into the caller's table and is valid only as long as that table.
    return Found == Options.end() ? nullptr : &*Found;
}

bool LooksLikeOption(std::string_view Arg) {
    return Arg.size() > 1 && Arg.front() == '-';
}

} // namespace

std::string ParsedArgs::Value(std::string_view Name, std::string_view Default) const {
    const auto Found = Options.find(Name);
    return Found == Options.end() ? std::string(Default) : Found->second;
}

ParsedArgs ParseArgs(std::span<const std::string> Args, std::span<const OptionInfo> Options,
                     std::span<const std::string_view> OperandNames) {
    ParsedArgs Parsed;
    bool OptionsEnded = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& Arg = Args[i];
        if (OptionsEnded || !LooksLikeOption(Arg)) {
            Parsed.Operands.push_back(Arg);
            continue;
        }
        // Only the first "--" is dropped: a later one fails the test above and becomes an operand.
        if (Arg == "--") {
            OptionsEnded = true;
            continue;
        }
        std::string_view Name = Arg;
        std::optional<std::string> Inline;
        // Short options are not split, so "-o=x" is looked up whole. "--as=a=b" splits at the
        // first sign into "--as" and "a=b", and "--as=" gives an empty value that still counts as
        // given.
        if (const std::size_t Equals = Name.find('=');
            Name.starts_with("--") && Equals != Name.npos) {
            Inline = std::string(Name.substr(Equals + 1));
            Name = Name.substr(0, Equals);
        }
        const OptionInfo* Info = FindOption(Options, Name);
        if (!Info)
            throw UsageError("unknown option " + std::string(Name));
        if (!Info->TakesValue()) {
            if (Inline)
                throw UsageError("option " + std::string(Name) + " takes no value");
            Parsed.Options[std::string(Name)] = "";
        } else if (Inline) {
            Parsed.Options[std::string(Name)] = *Inline;
        } else if (i + 1 < Args.size()) {
            // The next argument is taken whatever it looks like, so "-o --raw" stores "--raw"; the
            // increment keeps the loop from reading it again.
            Parsed.Options[std::string(Name)] = Args[++i];
        } else {
            throw UsageError("option " + std::string(Name) + " needs a value");
        }
    }
    // A last operand name ending in "..." takes one or more operands.
    const std::size_t Count = OperandNames.size();
    // The count is tested first because back() on an empty span is undefined.
    const bool Repeated = Count > 0 && OperandNames.back().ends_with("...");
    if (Parsed.Operands.size() < Count) {
        // The number of operands found is also the index of the first name left without one.
        std::string_view Missing = OperandNames[Parsed.Operands.size()];
        if (Missing.ends_with("..."))
            Missing.remove_suffix(3);
        throw UsageError("missing " + std::string(Missing));
    }
    if (Parsed.Operands.size() > Count && !Repeated)
        throw UsageError("unexpected argument \"" + Parsed.Operands[Count] + "\"");
    for (const OptionInfo& Info : Options)
        if (Info.Required && !Parsed.Has(Info.Name))
            throw UsageError("missing option " + std::string(Info.Name));
    return Parsed;
}

} // namespace vo::cli
