// Round-trip verdicts for object files: converted to the other variant and
// back.
#include "check/RoundTrip.h"

#include <gtest/gtest.h>

namespace {

using namespace vo;
using namespace vo::check;

VOByteArray ObjectWithCode(std::initializer_list<std::uint8_t> Code) {
    VOByteArray Bytes(Code);
    Bytes.insert(Bytes.begin(), 240, 0);
    return Bytes;
}

TEST(CheckObject, RelocatedJumpsAndKitCallsComeBack) {
    // JMP 0x5BB0, LOOK(F), RTS in the base variant; the same in the e variant.
    EXPECT_TRUE(
        CheckObjectFile(ObjectWithCode({0x4C, 0xB0, 0x5B, 0x20, 0xEA, 0x17, 0x60}), Variant::Base)
            .Survives);
    EXPECT_TRUE(
        CheckObjectFile(ObjectWithCode({0x4C, 0x80, 0x4A, 0x20, 0x85, 0x18, 0x60}), Variant::E)
            .Survives);
    EXPECT_TRUE(CheckObjectFile({}, Variant::Base).Survives);
}

TEST(CheckObject, CallThatLandsOnAKitRoutineIsReported) {
    // JSR 0x29B5 moves to JSR 0x1885, the e variant's LOOK(F), which comes
    // back as the base variant's LOOK(F) at 0x17EA.
    const VOByteArray File = ObjectWithCode({0xEA, 0x20, 0xB5, 0x29, 0x60});
    const Verdict V = CheckObjectFile(File, Variant::Base);
    EXPECT_FALSE(V.Survives);
    EXPECT_EQ(V.RewrittenSize, File.size());
    ASSERT_EQ(V.Differences.size(), 1u);
    EXPECT_EQ(V.Differences[0].Offset, 242u);
    EXPECT_EQ(V.Differences[0].Length, 2u);
    EXPECT_EQ(V.Differences[0].Why, Cause::VariantRoundTrip);
}

} // namespace
