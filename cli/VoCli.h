// The `vo` command line, runnable in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vo::cli {

// Runs one `vo` command. Args excludes the program name. Returns the exit
// code: 0 success, 1 a file failed, 2 a usage error. OutIsTerminal says
// that Out is a terminal, where no kit file's bytes are written unasked.
int RunVo(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
          std::ostream& Err, bool OutIsTerminal = false);

} // namespace vo::cli
