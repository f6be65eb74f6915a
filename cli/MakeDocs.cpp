// Writes vo's man page or its bash completion script, both made from the
// help that vo prints: vo_docs man FILE | vo_docs bash FILE.
#include "cli/Help.h"
#include "fileio/FileIO.h"

#include <iostream>
#include <sstream>
#include <string_view>

int main(int argc, char** argv) {
    const std::string_view What = argc == 3 ? argv[1] : "";
    if (What != "man" && What != "bash") {
        std::cerr << "usage: vo_docs man|bash FILE\n";
        return 2;
    }
    std::ostringstream Text;
    if (What == "man")
        vo::cli::WriteManPage(VO_VERSION, Text);
    else
        vo::cli::WriteBashCompletion(Text);
    const std::string Bytes = Text.str();
    try {
        vo::WriteFileAtomically(
            argv[2], {reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()});
    } catch (const vo::FileError& Error) {
        std::cerr << "vo_docs: " << Error.what() << "\n";
        return 1;
    }
    return 0;
}
