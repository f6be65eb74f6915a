// Round-trip verdicts for token files: each cause on its own, with the
// offsets it names, and several at once without one shifting the others.
#include "check/RoundTrip.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vo::check {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// Difference. A failed comparison then prints the offset, length and cause in words.
void PrintTo(const Difference& D, std::ostream* Out) {
    *Out << "{" << D.Offset << ", " << D.Length << ", " << Describe(D.Why) << "}";
}

// EXPECT_EQ on two vectors compares their elements from inside namespace std, where this operator
// is found through the namespace of its arguments. Moved to the unnamed namespace below, it would
// not be found.
bool operator==(const Difference& A, const Difference& B) {
    return A.Offset == B.Offset && A.Length == B.Length && A.Why == B.Why;
}

} // namespace vo::check

namespace {

using namespace vo;
using namespace vo::check;

constexpr std::uint8_t LineEnd = 13;
constexpr std::uint8_t SectionEnd = 254;
constexpr std::uint8_t NameToken = 128;

// The author field is 16 bytes: the name, a line end, then zeros. JO gives 'J', 'O', 13 and 13
// zeros, so the first line of a file starts at offset 16. A name must be at most 15 characters, or
// the resize cuts off its line end.
VOByteArray Author(std::string_view Name) {
    VOByteArray Bytes(Name.begin(), Name.end());
    Bytes.push_back(LineEnd);
    Bytes.resize(16, 0);
    return Bytes;
}

void Append(VOByteArray& Bytes, std::initializer_list<std::uint8_t> More) {
    Bytes.insert(Bytes.end(), More);
}

void AppendSections(VOByteArray& Bytes, int Count) {
    Bytes.insert(Bytes.end(), Count, SectionEnd);
}

// Sixteen pairs make 32 bytes, the length expected below wherever a trailer is missing or added.
void AppendTrailer(VOByteArray& Bytes) {
    for (int i = 0; i < 16; ++i)
        Append(Bytes, {LineEnd, SectionEnd});
}

// Author JO, the line "NAME X", 32 section ends and the trailer: the form
// the tokeniser writes, which comes back unchanged.
VOByteArray CleanFile(std::initializer_list<std::uint8_t> Line = {NameToken, ' ', 'X', LineEnd}) {
    // With the default line the file is 16 + 4 + 32 + 32 = 84 bytes. The cases below change one
    // thing in it and count their offsets from this layout.
    VOByteArray Bytes = Author("JO");
    Append(Bytes, Line);
    AppendSections(Bytes, 32);
    AppendTrailer(Bytes);
    return Bytes;
}

TEST(CheckToken, FileAsTheTokeniserWritesItSurvives) {
    const VOByteArray Clean = CleanFile();
    const Verdict V = CheckTokenFile(Clean);
    EXPECT_TRUE(V.Survives);
    EXPECT_TRUE(V.Differences.empty());
    EXPECT_EQ(V.RewrittenSize, Clean.size());
}

// Expected is compared in order, so differences are given as the check reports them, including two
// at one offset.
struct CauseCase {
    const char* What;
    VOByteArray File;
    std::vector<Difference> Expected;
};

std::vector<CauseCase> CauseCases() {
    std::vector<CauseCase> Cases;
    {
        // The name ends with the line end at offset 2, so offset 5 lies in the fill.
        VOByteArray F = CleanFile();
        F[5] = 'Z';
        Cases.push_back({"fill after the name", F, {{5, 1, Cause::AuthorFill}}});
    }
    {
        VOByteArray F = CleanFile();
        F[1] = 7; // 'J', 7, 13: the name J, the 7 ignored
        Cases.push_back({"ignored byte in the author field", F, {{1, 1, Cause::IgnoredByte}}});
    }
    // The token is at 16 and the blank at 17, which puts the ignored 1 at 18.
    Cases.push_back({"ignored byte in a line",
                     CleanFile({NameToken, ' ', 1, 'X', LineEnd}),
                     {{18, 1, Cause::IgnoredByte}}});
    Cases.push_back({"space-run code inside a line",
                     CleanFile({NameToken, 201, 'X', LineEnd}),
                     {{17, 1, Cause::SpaceRunInLine}}});
    Cases.push_back({"keyword in plain characters",
                     CleanFile({'N', 'A', 'M', 'E', ' ', 'X', LineEnd}),
                     {{16, 4, Cause::PlainKeyword}}});
    // The blank at 16 and the run code at 17 are reported together as one run of 2 bytes.
    Cases.push_back({"indentation as blanks",
                     CleanFile({' ', 202, 'X', LineEnd}),
                     {{16, 2, Cause::LeadingBlanks}}});
    {
        // The run covers 'A' and the section end after it. That section end counts too, so 31 more
        // make up the 32.
        VOByteArray F = Author("JO");
        Append(F, {'A', SectionEnd, 'B', LineEnd});
        AppendSections(F, 31);
        AppendTrailer(F);
        Cases.push_back({"text before a section end", F, {{16, 2, Cause::TextBeforeSectionEnd}}});
    }
    {
        // The 31 section ends fill offsets 16 to 46, so the two Z start at 47.
        VOByteArray F = Author("JO");
        AppendSections(F, 31);
        Append(F, {'Z', 'Z', SectionEnd});
        AppendTrailer(F);
        Cases.push_back({"text cut off by the 32nd section end", F, {{47, 2, Cause::UnendedLine}}});
    }
    {
        VOByteArray F = CleanFile();
        Append(F, {'Q', 'Q'});
        Cases.push_back(
            {"bytes after the trailer", F, {{F.size() - 2, 2, Cause::AfterLastSection}}});
    }
    {
        // The missing bytes have no place in the file, so they are reported at its end: offset 81
        // for the 84 bytes less 3.
        VOByteArray F = CleanFile();
        F.resize(F.size() - 3);
        Cases.push_back({"trailer cut short", F, {{F.size(), 3, Cause::TrailerMissing}}});
    }
    {
        // Without its trailer the file is 52 bytes, and Q lands at offset 52. Both differences
        // start there: the 32 bytes that should follow, and the one byte found instead.
        VOByteArray F = CleanFile();
        F.resize(F.size() - 32);
        Append(F, {'Q'});
        Cases.push_back({"something else instead of the trailer",
                         F,
                         {{F.size() - 1, 32, Cause::TrailerMissing},
                          {F.size() - 1, 1, Cause::AfterLastSection}}});
    }
    {
        // One section end and the trailer's 16 make 17, short of 32, so the trailer is taken for
        // more lines and a new one is added at the end, offset 51.
        VOByteArray F = Author("JO");
        Append(F, {NameToken, LineEnd, SectionEnd});
        AppendTrailer(F);
        Cases.push_back({"one section: the trailer reads back as lines",
                         F,
                         {{F.size(), 32, Cause::TrailerAdded}}});
    }
    {
        VOByteArray F = Author("JO");
        AppendSections(F, 2);
        Append(F, {'X', 'Y'});
        Cases.push_back({"last line without a line end",
                         F,
                         {{18, 2, Cause::UnendedLine}, {20, 32, Cause::TrailerAdded}}});
    }
    // Two bytes are there, so 14 are wanting to fill the 16 of the author field, and the trailer
    // is added at the same offset.
    Cases.push_back({"file shorter than the author field",
                     VOByteArray{'J', 'O'},
                     {{2, 14, Cause::ShortFile}, {2, 32, Cause::TrailerAdded}}});
    {
        // Forty hyphens are also how a listing shows a section end, so this line cannot be told
        // from one when read back. The run is the 40 hyphens and their line end.
        VOByteArray F = Author("JO");
        F.insert(F.end(), 40, '-');
        F.push_back(LineEnd);
        AppendSections(F, 32);
        AppendTrailer(F);
        Cases.push_back({"a line of 40 hyphens", F, {{16, 41, Cause::Other}}});
    }
    return Cases;
}

TEST(CheckToken, NamesEachCauseWithItsOffsets) {
    for (const CauseCase& Case : CauseCases()) {
        SCOPED_TRACE(Case.What);
        const Verdict V = CheckTokenFile(Case.File);
        EXPECT_FALSE(V.Survives);
        EXPECT_EQ(V.Differences, Case.Expected);
    }
}

// Had a change of length early in the file moved the later offsets, the runs after it would be
// reported at wrong places. The line at 21 starts with a space-run code, which is the accepted
// form of indentation and is not expected in the list; the 203 at 23 and the 0 at 25 are.
TEST(CheckToken, CausesInOneFileDoNotShiftOneAnother) {
    VOByteArray F = Author("JOE");
    F[1] = 200;                                        // ignored inside the name
    F[15] = 'F';                                       // fill
    Append(F, {'I', 'F', ' ', 'X', LineEnd});          // 16: plain keyword
    Append(F, {202, NameToken, 203, 'X', 0, LineEnd}); // 21: space run inside, ignored byte
    Append(F, {'A', SectionEnd, 'B', LineEnd});        // 27: text before a section end
    AppendSections(F, 31);
    AppendTrailer(F);
    const Verdict V = CheckTokenFile(F);
    const std::vector<Difference> Expected = {
        {1, 1, Cause::IgnoredByte},   {15, 1, Cause::AuthorFill},
        {16, 2, Cause::PlainKeyword}, {23, 1, Cause::SpaceRunInLine},
        {25, 1, Cause::IgnoredByte},  {27, 2, Cause::TextBeforeSectionEnd},
    };
    EXPECT_EQ(V.Differences, Expected);
}

} // namespace

namespace {

TEST(CheckToken, ListsTheFirstRunsAndCountsTheRest) {
    // Every line holds an ignored byte: one run of changed bytes a line.
    VOByteArray F = Author("JO");
    // More lines than the list can hold, by 500, so the number left out is known exactly.
    const std::size_t Lines = vo::check::MaxListedRuns + 500;
    for (std::size_t i = 0; i < Lines; ++i)
        Append(F, {'A', 0, LineEnd});
    AppendSections(F, 32);
    AppendTrailer(F);
    const Verdict V = CheckTokenFile(F);
    EXPECT_FALSE(V.Survives);
    ASSERT_EQ(V.Differences.size(), vo::check::MaxListedRuns);
    // Lines are 3 bytes long with the ignored byte second. Line i, counted from 0, has it at 16 +
    // 3 * i + 1, and the last one listed is line MaxListedRuns - 1.
    EXPECT_EQ(V.Differences.back(),
              (Difference{16 + 3 * (MaxListedRuns - 1) + 1, 1, Cause::IgnoredByte}));
    EXPECT_EQ(V.RunsLeftOut, 500u);
}

} // namespace
