// Running one vo command in-process, with its input, output and errors as
// strings.
#pragma once

#include "cli/VoCli.h"

#include <sstream>
#include <string>
#include <vector>

namespace vo::test {

struct Result {
    int Code;
    std::string Out;
    std::string Err;
};

inline Result Vo(const std::vector<std::string>& Args, const std::string& Input = "") {
    std::istringstream In(Input);
    std::ostringstream Out, Err;
    const int Code = cli::RunVo(Args, In, Out, Err);
    return {Code, Out.str(), Err.str()};
}

} // namespace vo::test
