/*
 * Prepares the process, runs one command through RunVo and returns its exit code.
 */
#include "cli/VoCli.h"
#include "cli/WorkingMemory.h"
#include "fileio/Interrupt.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv) {
    vo::cli::KeepFreedMemory();
    vo::RemoveTemporaryFileOnInterrupt("vo");
    std::ios::sync_with_stdio(false);
    std::vector<std::string> Args(argv + 1, argv + argc);
    const int Code =
        vo::cli::RunVo(Args, std::cin, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
    // RunVo's error paths skip its flush, so output may still be waiting.
    std::cout.flush();
    return std::cout ? Code : 1;
}
