// The tree of output files that a command over a collection writes under
// --out-dir DIR.
#pragma once

#include "fileio/FileIO.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace vo::cli {

// The output files of --out-dir: each in the folder its mirrored path names
// below DIR, and never two of one run in the same place. Files may be
// written from several threads at once.
class MirroredFiles {
  public:
    explicit MirroredFiles(const std::string& Folder) : Top(Folder) {}

    // The output file Mirror, as messages name it; two mirrored paths name
    // the same file when they give the same target.
    std::string TargetOf(const std::filesystem::path& Mirror) const;

    // Writes the file Mirror below the folder, its bytes given by Fill.
    // Throws FileError naming From when a file of this run is already there.
    void Write(const std::filesystem::path& Mirror, const std::string& From,
               const std::function<void(OutputFile&)>& Fill);

  private:
    OutputFolder Top;
    std::mutex Lock;                            // over Written
    std::map<std::string, std::string> Written; // output file, from what
};

} // namespace vo::cli
