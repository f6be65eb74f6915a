#include "cli/OutputTree.h"

#include <memory>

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

void MirroredFiles::Write(const fs::path& Mirror, const std::string& From,
                          const std::function<void(OutputFile&)>& Fill) {
    const std::string Target = (fs::path(Top.Path()) / Mirror).string();
    if (const auto Before = Written.find(Target); Before != Written.end())
        throw FileError(From,
                        "not written: " + Target + " was already written from " + Before->second);
    const auto Folder = FolderFor(Top, Mirror);
    OutputFile File = OutputFile::OpenIn(Folder ? *Folder : Top, Mirror.filename().string());
    Fill(File);
    File.Commit();
    Written.emplace(Target, From);
}

} // namespace vo::cli
