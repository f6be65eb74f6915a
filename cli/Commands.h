// What vo's commands are and what their help says: one table that the
// argument parser, `vo help`, the man page and the shell completion all read.
#pragma once

#include "cli/CommandLine.h"

#include <span>
#include <string_view>

namespace vo::cli {

struct CommandInfo {
    std::string_view Name;
    std::span<const std::string_view> Synopses; // each after "vo "
    std::string_view Summary;                   // one line for the command list
    std::string_view Description;               // paragraphs; "- " lines are list items
    std::span<const std::string_view> Operands; // the last ending "..." takes several
    std::span<const OptionInfo> Options;
};

// A part of the help that belongs to no one command.
struct HelpSection {
    std::string_view Title;
    std::string_view Text; // paragraphs as in CommandInfo::Description
};

// The commands in the order help lists them.
std::span<const CommandInfo> CommandTable();
// The command of that name, or nullptr.
const CommandInfo* FindCommand(std::string_view Name);
// The sections after the command list: files, kinds, messages, exit status.
std::span<const HelpSection> GeneralSections();

inline constexpr std::string_view ToolSummary =
    "decodes the files of the Vardek Olmarine game construction kit";

} // namespace vo::cli
