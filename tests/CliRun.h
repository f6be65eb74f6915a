// Running one vo command in-process, with its input, output and errors as
// strings.
#pragma once

#include "cli/VoCli.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vo::test {

// The build runs under the address sanitizer, whose memory and allocator
// are its own, not the C library's.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif
#else
inline constexpr bool Sanitized = false;
#endif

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

// Starts build/vo (VO_BINARY, which a test that calls this defines) with Args
// in a process of its own, after Prepare has run in it. Returns its process
// id.
inline pid_t StartVoProcess(const std::vector<std::string>& Args,
                            const std::function<void()>& Prepare) {
    std::vector<std::string> Argv{VO_BINARY};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    const pid_t Child = ::fork();
    if (Child == 0) {
        std::vector<char*> Pointers;
        for (std::string& Arg : Argv)
            Pointers.push_back(Arg.data());
        Pointers.push_back(nullptr);
        Prepare();
        ::execv(VO_BINARY, Pointers.data());
        ::_exit(127);
    }
    return Child;
}

} // namespace vo::test
