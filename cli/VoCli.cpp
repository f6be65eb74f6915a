// Placeholder until the command line lands.
#include "cli/VoCli.h"

#include <ostream>

namespace vo::cli {

int RunVo(const std::vector<std::string>& Args, std::istream&, std::ostream& Out,
          std::ostream& Err) {
    if (Args.size() == 1 && Args[0] == "--version") {
        Out << "vo " << VO_VERSION << "\n";
        return 0;
    }
    Err << "usage: vo --version\n";
    return 2;
}

} // namespace vo::cli
