// The `vo` command line, runnable in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vo::cli {

// Runs one `vo` command. Args excludes the program name. Returns the exit
// code: 0 success, 1 a file failed, 2 a usage error.
int RunVo(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
          std::ostream& Err);

} // namespace vo::cli
