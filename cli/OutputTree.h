// The tree of output files that a command over a collection writes under
// --out-dir DIR.
#pragma once

#include "fileio/FileIO.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vo::cli {

// The output files of --out-dir: each in the folder its mirrored path names
// below DIR, and never two of one run in the same place. Files may be
// written from several threads at once. Their bytes are made safe on disc
// together, in one step, before they replace their targets (Commit): a
// run's files wait as temporary files, which an interrupt removes, and
// replace their targets only once all are written.
class MirroredFiles {
  public:
    explicit MirroredFiles(const std::string& Folder) : Top(Folder) {}

    // The output file Mirror, as messages name it; two mirrored paths name
    // the same file when they give the same target.
    std::string TargetOf(const std::filesystem::path& Mirror) const;

    // Writes the file Mirror below the folder, its bytes given by Fill, to
    // become the target at Commit, after the files of lower Index. Throws
    // FileError naming From when a file of this run is already there.
    void Write(std::size_t Index, const std::filesystem::path& Mirror, const std::string& From,
               const std::function<void(OutputFile&)>& Fill);

    // Syncs the files written and makes each its target, in order; each
    // failure is named on Err. Returns how many files failed.
    int Commit(std::ostream& Err);

  private:
    using FolderPointer = std::shared_ptr<const OutputFolder>;
    struct Waiting {
        std::size_t Index;
        FolderPointer Folder; // held open for the rename
        OutputFile File;
    };

    FolderPointer FolderFor(const std::filesystem::path& Mirror);
    void CommitWaiting(std::vector<Waiting>& Files);

    OutputFolder Top;
    std::mutex Lock;                              // over all below
    std::map<std::string, std::string> Written;   // output file, from what
    std::map<std::string, FolderPointer> Folders; // open below Top, by mirrored path
    std::vector<Waiting> Ready;                   // written, waiting for Commit
    std::vector<std::string> Failures;            // of files that could not be made their target
};

} // namespace vo::cli
