// Listings of generated object files against their stored golden listings
// (tests/golden, written by build/tools/make_golden_listings): compiled games
// of both variants, tidied and raw, and a dense file whose handlers are
// written with explicit jumps. Every rule of the tidy step shows in them, so
// changing any rule changes some line; the first differing line is printed.
#include "objects/Decompile.h"
#include "tools/GoldenListings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace vo {
namespace {

const std::string GoldenDir = std::string(VO_SOURCE_DIR) + "/tests/golden/";

TEST(GoldenListings, GeneratedFilesListAsTheirGoldenListings) {
    for (const tools::GoldenInput& Input : tools::GoldenInputs()) {
        SCOPED_TRACE(Input.FileName);
        std::ifstream In(GoldenDir + Input.FileName, std::ios::binary);
        ASSERT_TRUE(In) << "cannot read " << GoldenDir + Input.FileName;
        Listing Golden;
        for (std::string Line; std::getline(In, Line);)
            Golden.push_back(Line);
        ASSERT_FALSE(Golden.empty());

        const Listing Listed = Decompile(Input.Bytes(), Input.Variant, Input.Tidy);
        std::size_t i = 0;
        while (i < Listed.size() && i < Golden.size() && Listed[i] == Golden[i])
            ++i;
        if (i < Listed.size() || i < Golden.size())
            ADD_FAILURE() << "first difference at line " << i + 1 << ":\n  golden: "
                          << (i < Golden.size() ? "[" + Golden[i] + "]" : "<end>") << "\n  listed: "
                          << (i < Listed.size() ? "[" + Listed[i] + "]" : "<end>");

        // The text that vo writes holds the same lines.
        std::string Text;
        for (const std::string& Line : Golden)
            Text.append(Line).push_back('\n');
        std::string Written;
        DecodeObject(Input.Bytes(), VariantOfNumber(Input.Variant), {.Tidy = Input.Tidy},
                     [&Written](std::string_view Piece) { Written += Piece; });
        EXPECT_EQ(Written, Text);
    }
}

} // namespace
} // namespace vo
