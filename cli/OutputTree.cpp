#include "cli/OutputTree.h"

#include "cli/Operands.h"

#include <algorithm>
#include <ostream>
#include <set>

#include <sys/stat.h>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;

// The folders held open at most: past them, the files written so far are
// synced and renamed early, so that a run over a large tree keeps few
// descriptors open.
constexpr std::size_t MostFolders = 256;

} // namespace

std::string MirroredFiles::TargetOf(const fs::path& Mirror) const {
    return (fs::path(Top.Path()) / Mirror).string();
}

// The folder a file goes to: each part of Mirror but the last a folder
// inside the one before, created when missing and never followed when a
// link. Called under Lock.
MirroredFiles::FolderPointer MirroredFiles::FolderFor(const fs::path& Mirror) {
    FolderPointer Folder;
    fs::path Below;
    for (const fs::path& Part : Mirror.parent_path()) {
        Below /= Part;
        FolderPointer& Known = Folders[Below.string()];
        if (!Known)
            Known = std::make_shared<const OutputFolder>(Folder ? *Folder : Top, Part.string());
        Folder = Known;
    }
    return Folder;
}

void MirroredFiles::Write(std::size_t Index, const fs::path& Mirror, const std::string& From,
                          const std::function<void(OutputFile&)>& Fill) {
    const std::string Target = TargetOf(Mirror);
    FolderPointer Folder;
    {
        const std::lock_guard Guard(Lock);
        if (const auto Before = Written.find(Target); Before != Written.end())
            throw FileError(From, "not written: " + Target + " was already written from " +
                                      Before->second);
        Folder = FolderFor(Mirror);
    }
    OutputFile File = OutputFile::OpenIn(Folder ? *Folder : Top, Mirror.filename().string());
    Fill(File);
    File.CloseUnsynced();
    std::vector<Waiting> Early;
    {
        const std::lock_guard Guard(Lock);
        Written.emplace(Target, From);
        Ready.push_back({Index, std::move(Folder), std::move(File)});
        if (Folders.size() >= MostFolders) {
            Early = std::move(Ready);
            Ready.clear();
            Folders.clear();
        }
    }
    CommitWaiting(Early);
}

// Syncs each file system the files are on once, then renames them in order.
void MirroredFiles::CommitWaiting(std::vector<Waiting>& Files) {
    std::vector<Waiting*> InOrder;
    for (Waiting& W : Files)
        InOrder.push_back(&W);
    std::sort(InOrder.begin(), InOrder.end(),
              [](const Waiting* A, const Waiting* B) { return A->Index < B->Index; });
    std::set<dev_t> Synced;
    try {
        for (const Waiting* W : InOrder) {
            const OutputFolder& Folder = W->Folder ? *W->Folder : Top;
            struct stat Info {};
            if (::fstat(Folder.Fd(), &Info) != 0 || Synced.insert(Info.st_dev).second)
                SyncFileSystem(Folder);
        }
    } catch (const FileError& Failure) {
        // Nothing of these files is sure to be on disc: none replaces its
        // target, and their temporary files go.
        const std::lock_guard Guard(Lock);
        Failures.push_back(Failure.what());
        Failures.insert(Failures.end(), Files.size() - 1, std::string());
        return;
    }
    for (Waiting* W : InOrder) {
        try {
            W->File.Rename();
        } catch (const FileError& Failure) {
            const std::lock_guard Guard(Lock);
            Failures.push_back(Failure.what());
        }
    }
}

int MirroredFiles::Commit(std::ostream& Err) {
    std::vector<Waiting> Last;
    {
        const std::lock_guard Guard(Lock);
        Last = std::move(Ready);
        Ready.clear();
        Folders.clear();
    }
    CommitWaiting(Last);
    const std::lock_guard Guard(Lock);
    for (const std::string& Failure : Failures)
        if (!Failure.empty())
            ReportFailure(Err, Failure);
    const auto Failed = static_cast<int>(Failures.size());
    Failures.clear();
    return Failed;
}

} // namespace vo::cli
