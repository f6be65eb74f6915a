#include "cli/OutputTree.h"

#include <memory>
#include <mutex>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;

// The folder a listing goes to under --out-dir: each part of Mirror but the
// last a folder inside the one before, created when missing and never
// followed when a link.
std::unique_ptr<OutputFolder> FolderFor(const OutputFolder& Top, const fs::path& Mirror) {
    std::unique_ptr<OutputFolder> Folder;
    for (const fs::path& Part : Mirror.parent_path())
        Folder = std::make_unique<OutputFolder>(Folder ? *Folder : Top, Part.string());
    return Folder;
}

} // namespace

std::string MirroredFiles::TargetOf(const fs::path& Mirror) const {
    return (fs::path(Top.Path()) / Mirror).string();
}

void MirroredFiles::Write(const fs::path& Mirror, const std::string& From,
                          const std::function<void(OutputFile&)>& Fill) {
    const std::string Target = TargetOf(Mirror);
    {
        const std::lock_guard Guard(Lock);
        if (const auto Before = Written.find(Target); Before != Written.end())
            throw FileError(From, "not written: " + Target + " was already written from " +
                                      Before->second);
    }
    const auto Folder = FolderFor(Top, Mirror);
    OutputFile File = OutputFile::OpenIn(Folder ? *Folder : Top, Mirror.filename().string());
    Fill(File);
    File.Commit();
    const std::lock_guard Guard(Lock);
    Written.emplace(Target, From);
}

} // namespace vo::cli
