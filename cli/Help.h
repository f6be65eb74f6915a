// vo's help in its three forms, all made from the command table: the text
// that `vo --help` and `vo help COMMAND` print, the man page vo.1 and the
// bash completion script.
#pragma once

#include "cli/Commands.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace vo::cli {

// vo --help: the commands with a line each, then the general sections.
void PrintHelp(std::ostream& Out);
// vo help COMMAND: its synopses, description and options.
void PrintCommandHelp(const CommandInfo& Command, std::ostream& Out);
// After a usage error: the synopses of the command, or of every command.
void PrintUsage(const CommandInfo* Command, std::ostream& Out);

// The man page, in the man macros of troff.
void WriteManPage(std::string_view Version, std::ostream& Out);
// A bash completion script for vo.
void WriteBashCompletion(std::ostream& Out);

// Text filled into lines of at most Width columns, each begun by Indent
// blanks; paragraphs as in CommandInfo::Description.
std::string FillText(std::string_view Text, std::size_t Indent, std::size_t Width = 79);

} // namespace vo::cli
