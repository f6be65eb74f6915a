// A benchmark program's folder of inputs, made at its start and removed at
// its end.
#pragma once

#include "common/VOTypes.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vo::bench {

class ScratchFolder {
  public:
    // Under the system's temporary folder, named Prefix and the process id.
    explicit ScratchFolder(const std::string& Prefix)
        : Folder(std::filesystem::temp_directory_path() / (Prefix + std::to_string(::getpid()))) {
        std::filesystem::create_directories(Folder);
    }
    ~ScratchFolder() {
        std::error_code Error;
        std::filesystem::remove_all(Folder, Error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return Folder; }

    // Writes Bytes as the file Name below the folder; returns its path.
    std::string Write(const std::filesystem::path& Name, const VOByteArray& Bytes) const {
        std::ofstream(Folder / Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()),
                   static_cast<std::streamsize>(Bytes.size()));
        return (Folder / Name).string();
    }

  private:
    std::filesystem::path Folder;
};

} // namespace vo::bench
