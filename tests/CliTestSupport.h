// What the vo command tests share: a scratch folder of their own for each
// test, and vo run in-process (CliRun.h).
#pragma once

#include "CliRun.h"
#include "common/VOTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vo::cli {

using RunResult = test::Result;

// A test with a fresh temporary folder, removed after it.
class ScratchFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string Template = (std::filesystem::temp_directory_path() / "vo-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string PathOf(const std::string& Name) const { return Dir + "/" + Name; }

    std::string Put(const std::string& Name, std::string_view Bytes) const {
        std::ofstream(PathOf(Name), std::ios::binary)
            .write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        return PathOf(Name);
    }
    std::string Put(const std::string& Name, const VOByteArray& Bytes) const {
        return Put(Name, std::string(Bytes.begin(), Bytes.end()));
    }

    static std::string Contents(const std::string& Path) {
        std::ifstream In(Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }

    // The names in the folder.
    std::set<std::string> Entries() const {
        std::set<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(Dir))
            Names.insert(Entry.path().filename().string());
        return Names;
    }

    static RunResult Run(const std::vector<std::string>& Args, const std::string& Input = "") {
        return test::Vo(Args, Input);
    }

    std::string Dir;
};

} // namespace vo::cli
