// Compiling a listing back: the listings of generated compiled games and of
// the sample game, raw and tidied, with and without the file they came from.
#include "compile/Compile.h"
#include "objects/Decompile.h"
#include "objects/ObjectFile.h"
#include "tests/ListingLabels.h"
#include "tools/CompiledGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vo {
namespace {

VOByteArray ReadSample(const std::string& Name) {
    std::ifstream In(std::string(VO_SOURCE_DIR) + "/samples/" + Name, std::ios::binary);
    return VOByteArray(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::string Findings(const CompileResult& Result) {
    std::string Out;
    for (const CompileFinding& F : Result.Findings)
        Out += std::to_string(F.Line) + ": " + F.Text + "\n";
    return Out;
}

// The first offset where two files differ, for the failure message.
std::string FirstDifference(const VOByteArray& A, const VOByteArray& B) {
    std::size_t i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i])
        ++i;
    return "sizes " + std::to_string(A.size()) + " and " + std::to_string(B.size()) +
           ", first difference at offset " + std::to_string(i);
}

void ExpectRoundTrip(const VOByteArray& File, std::uint8_t Variant, bool Tidy, bool WithBase,
                     const std::string& What) {
    const Listing Lines = Decompile(File, Variant, Tidy);
    std::optional<CompileBase> Base;
    if (WithBase)
        Base = CompileBase{File, VariantOfNumber(Variant)};
    const CompileResult Result = CompileListing(Lines, VariantOfNumber(Variant), Base);
    ASSERT_TRUE(Result.Ok()) << What << "\n" << Findings(Result);
    EXPECT_EQ(Result.Bytes, File) << What << ": " << FirstDifference(Result.Bytes, File);
}

TEST(CompileRoundTrip, SampleGameComesBackByteForByte) {
    for (const auto& [Name, Variant] : {std::pair{"O.GAME", BaseVariant}, {"eO.GAME", EVariant}})
        for (bool Tidy : {false, true})
            ExpectRoundTrip(ReadSample(Name), Variant, Tidy, true,
                            std::string(Name) + (Tidy ? " tidied" : " raw"));
}

TEST(CompileRoundTrip, GeneratedGamesComeBackByteForByte) {
    for (std::uint8_t Variant : {BaseVariant, EVariant})
        for (std::uint32_t Seed = 1; Seed <= 200; ++Seed)
            for (bool Tidy : {false, true})
                ExpectRoundTrip(
                    tools::MakeCompiledGame(Variant, Seed, Seed % 2 == 0, Seed % 7 == 0 ? 25 : 0),
                    Variant, Tidy, true,
                    "seed " + std::to_string(Seed) + " variant " + std::to_string(Variant) +
                        (Tidy ? " tidied" : " raw"));
}

// An object file of one character's handlers, laid out as the kit lays
// them out.
VOByteArray OneCharacter(std::uint8_t Variant, const std::vector<std::uint8_t>& Action,
                         const std::vector<std::uint8_t>& Hits = {}) {
    VOByteArray File(ObjectHeaderSize + Action.size() + Hits.size(), 0);
    std::copy(Hits.begin(), Hits.end(),
              std::copy(Action.begin(), Action.end(),
                        File.begin() + static_cast<std::ptrdiff_t>(ObjectHeaderSize)));
    SetHandlerAddress(File, HandlerTable::Action, 0, CodeStartAddress(VariantOfNumber(Variant)));
    if (!Hits.empty())
        SetHandlerAddress(
            File, HandlerTable::Hits, 0,
            static_cast<std::uint16_t>(CodeStartAddress(VariantOfNumber(Variant)) + Action.size()));
    return File;
}

// A load the tidied listing leaves out (an UNKNOWN COMMAND in the raw
// listing) goes back where the base has it, at a handler's end too, after
// or before the label of a jump to it as the base's jump goes.
TEST(CompileRoundTrip, LoadsTheTidiedListingLeavesOutComeBack) {
    struct Case {
        const char* What;
        std::vector<std::uint8_t> Action, Hits;
    };
    const std::vector<Case> Cases = {
        {"after END", {0x60, 0xA5, 0x1D}, {}},
        {"two after END", {0x60, 0xA5, 0x1D, 0xA5, 0x1D}, {}},
        {"the handler's only code", {0xA5, 0x1D}, {}},
        {"after a byte", {0x60, 0x23, 0xA5, 0x1D}, {}},
        {"at the end, where a block's test jumps",
         {0xA5, 0x64, 0x10, 0x03, 0xA5, 0x1D, 0x60, 0xA5, 0x1D},
         {}},
        {"at the end, jumped past", {0xA5, 0x64, 0x10, 0x03, 0x60, 0xA5, 0x1D}, {}},
        {"before the HITS handler", {0x60, 0xA5, 0x1D}, {0x60}},
        {"where a block's test jumps, before END",
         {0xA5, 0x64, 0x10, 0x01, 0x60, 0xA5, 0x1D, 0x60},
         {}},
    };
    for (std::uint8_t Variant : {BaseVariant, EVariant})
        for (const Case& C : Cases) {
            const VOByteArray File = OneCharacter(Variant, C.Action, C.Hits);
            const std::string What = std::string(C.What) + ", variant " + std::to_string(Variant);
            for (const std::string& Line : Decompile(File, Variant, true))
                ASSERT_EQ(Line.find("UNKNOWN COMMAND"), std::string::npos) << What;
            ExpectRoundTrip(File, Variant, true, true, What);
        }
}

// A GOTO to an offset of the file.
std::vector<std::uint8_t> GotoCode(std::uint8_t Variant, std::uint16_t Offset) {
    const std::uint16_t To =
        static_cast<std::uint16_t>(LoadBase(VariantOfNumber(Variant)) + Offset);
    return {0x4C, static_cast<std::uint8_t>(To & 0xFF), static_cast<std::uint8_t>(To >> 8)};
}

// Three nested tests; the tidied listing shows the GOTO at 0x0FF (to the
// END) as the ELSE of the middle block, whose ENDIF stands at the GOTO at
// 0x102, and the outer test, which jumps to the GOTO at 0x0FF, as going to
// the END. Every way through still ends where the code's does.
VOByteArray CrossingElse(std::uint8_t Variant) {
    std::vector<std::uint8_t> Code = {0xA5, 0x64, 0x10, 0x0B,  // 0F0: IF NOT UserFlag7 GOTO 0x0FF
                                      0xA5, 0x64, 0x30, 0x0A,  // 0F4: IF UserFlag7 GOTO 0x102
                                      0xA5, 0x64, 0x10, 0x06}; // 0F8: IF NOT UserFlag7 GOTO 0x102
    for (const std::uint16_t To : {0x1000, 0x0105, 0x1100}) {  // 0FC, 0FF, 102
        const std::vector<std::uint8_t> Jump = GotoCode(Variant, To);
        Code.insert(Code.end(), Jump.begin(), Jump.end());
    }
    Code.push_back(0x60); // 105: END
    return OneCharacter(Variant, Code);
}

// The tidied listing ends a block at a GOTO where the base's test jumps to
// the GOTO's target, or to a load it leaves out before that target, and the
// other way round: each jump still goes where the base's goes.
TEST(CompileRoundTrip, JumpsToAGotoAndToItsTargetGoWhereTheBaseGoes) {
    for (std::uint8_t Variant : {BaseVariant, EVariant}) {
        // A GOTO to an offset of the file.
        const auto Goto = [&](std::uint16_t Offset) {
            const std::uint16_t To =
                static_cast<std::uint16_t>(LoadBase(VariantOfNumber(Variant)) + Offset);
            return std::vector<std::uint8_t>{0x4C, static_cast<std::uint8_t>(To & 0xFF),
                                             static_cast<std::uint8_t>(To >> 8)};
        };
        std::vector<std::uint8_t> ToGoto = {
            0xA5, 0x64, 0x10, 0x05,                            // 0F0: IF NOT UserFlag7 GOTO 0x0F9
            0x60,                                              // 0F4: END
            0xA5, 0x64, 0x30, 0x04};                           // 0F5: IF UserFlag7 GOTO 0x0FD
        const std::vector<std::uint8_t> GotoEnd = Goto(0x0FD); // 0F9: GOTO 0x0FD
        ToGoto.insert(ToGoto.end(), GotoEnd.begin(), GotoEnd.end());
        ToGoto.insert(ToGoto.end(), {0x60, 0x60}); // 0FC: END, END
        // 0F0: IF UserFlag7 GOTO 0x0FA, UNKNOWN COMMAND,
        // 0F6: IF NOT CONTENTS Character24 GOTO 0x0FD, 0FA: GOTO past the
        // loads at 0x0FD, then Tail.
        const auto ToLoads = [&](int Loads, std::vector<std::uint8_t> Tail) {
            std::vector<std::uint8_t> Code = {0xA5, 0x64, 0x30, 0x06, 0xA5,
                                              0x1D, 0xC9, 0x18, 0xD0, 0x03};
            const std::vector<std::uint8_t> Past =
                Goto(static_cast<std::uint16_t>(0x0FD + 2 * Loads));
            Code.insert(Code.end(), Past.begin(), Past.end());
            for (int n = 0; n < Loads; ++n)
                Code.insert(Code.end(), {0xA5, 0x1D});
            Code.insert(Code.end(), Tail.begin(), Tail.end());
            return Code;
        };
        const std::vector<std::uint8_t> ToLoad = ToLoads(1, {0x60});
        // Two loads, then FLASH(RED) and END.
        const std::vector<std::uint8_t> TwoLoads = ToLoads(2, {0xA9, 0x09, 0x85, 0x69, 0x60});
        // The outer block's ENDIF stands before the label of the load's
        // place, where the GOTO at 0x0FD goes.
        std::vector<std::uint8_t> EndBeforeLabel = {
            0xA5, 0x64, 0x10, 0x09, // 0F0: IF NOT UserFlag7 GOTO 0x0FD
            0xA9, 0x09, 0x85, 0x69, // 0F4: FLASH(RED)
            0xA5, 0x64, 0x30, 0x04, // 0F8: IF UserFlag7 GOTO 0x100
            0x60};                  // 0FC: END
        const std::vector<std::uint8_t> ToLoadPlace = Goto(0x100);
        EndBeforeLabel.insert(EndBeforeLabel.end(), ToLoadPlace.begin(), ToLoadPlace.end());
        EndBeforeLabel.insert(EndBeforeLabel.end(), {0xA5, 0x1D, 0x23, 0x60}); // 100: load, 23, END
        // The inner test jumps to the comparison of the CONTENTS test at
        // 0x100, past its load; the outer one to the load at 0x0F8, which the
        // GOTO after it steps over to the CONTENTS test's load.
        std::vector<std::uint8_t> PastLoad = {
            0xA5, 0x64, 0x10, 0x04, // 0F0: IF NOT UserFlag7 GOTO 0x0F8
            0xA5, 0x64, 0x30, 0x08, // 0F4: IF UserFlag7 GOTO 0x100
            0xA5, 0x1D};            // 0F8: UNKNOWN COMMAND
        const std::vector<std::uint8_t> ToContents = Goto(0x0FE);
        PastLoad.insert(PastLoad.end(), ToContents.begin(), ToContents.end());
        PastLoad.insert(PastLoad.end(),
                        {0x23, 0xA5, 0x1D,                     // 0FD: 23, 0FE: load
                         0xC9, 0x03, 0xD0, 0x01, 0x60, 0x60}); // 100: test, END, END
        // The outer test jumps to the load at 0x0FC before an unmatched
        // byte, the inner one to the GOTO at 0x100 to that byte: the tidied
        // listing ends the inner block before the byte's label, the outer
        // one at the GOTO.
        std::vector<std::uint8_t> LoadBeforeByte = {
            0xA5, 0x64, 0x30, 0x08,  // 0F0: IF UserFlag7 GOTO 0x0FC
            0xA5, 0x64, 0x10, 0x08,  // 0F4: IF NOT UserFlag7 GOTO 0x100
            0xA9, 0x09, 0x85, 0x69,  // 0F8: FLASH(RED)
            0xA5, 0x1D, 0x23, 0x60}; // 0FC: load, 0FE: 23, 0FF: END
        const std::vector<std::uint8_t> ToByte = Goto(0x0FE);
        LoadBeforeByte.insert(LoadBeforeByte.end(), ToByte.begin(), ToByte.end());
        LoadBeforeByte.push_back(0x60); // 103: END
        ExpectRoundTrip(CrossingElse(Variant), Variant, true, true,
                        "an ELSE whose GOTO goes elsewhere, variant " + std::to_string(Variant));
        for (const auto& [What, Code] : {std::pair{"to a GOTO", ToGoto},
                                         {"to a load", ToLoad},
                                         {"to two loads before a statement", TwoLoads},
                                         {"an ENDIF before a load's label", EndBeforeLabel},
                                         {"past a CONTENTS test's load", PastLoad},
                                         {"to a load before a byte", LoadBeforeByte}})
            ExpectRoundTrip(OneCharacter(Variant, Code), Variant, true, true,
                            std::string(What) + ", variant " + std::to_string(Variant));
    }
}

// The same listing with a statement put before the ELSE: the code now
// falls into the GOTO there, so neither it nor the outer test may take the
// base's target, and each jump goes where the listing has it.
TEST(CompileRoundTrip, AJumpKeepsTheListingsTargetWhereTheBasesRunsOtherwise) {
    const VOByteArray File = CrossingElse(BaseVariant);
    Listing Lines = Decompile(File, BaseVariant, true);
    const auto Inner = std::find(Lines.begin(), Lines.end(), "      ENDIF");
    ASSERT_NE(Inner, Lines.end());
    Lines.insert(Inner + 1, "      FLIP");
    const CompileResult Result =
        CompileListing(Lines, Variant::Base, CompileBase{File, Variant::Base});
    ASSERT_TRUE(Result.Ok()) << Findings(Result);
    const Listing Raw = Decompile(Result.Bytes, BaseVariant, false);
    const auto Action = std::find(Raw.begin(), Raw.end(), "DEFINE ACTION");
    ASSERT_NE(Action, Raw.end());
    EXPECT_EQ(Listing(Action + 1, Action + 9),
              (Listing{"00F0: IF NOT UserFlag7 GOTO 0x010B", "00F4: IF UserFlag7 GOTO 0x0108",
                       "00F8: IF NOT UserFlag7 GOTO 0x00FF", "00FC: GOTO 0x1000", "00FF: FLIP",
                       "0105: GOTO 0x0108", "0108: GOTO 0x1100", "010B: END"}));
}

// A character's HITS handler of one byte at the end of the file is listed
// in the handler before it too, when no later character has an ACTION
// handler: the statement is written once.
TEST(CompileRoundTrip, AHitsHandlerAtTheLastByteIsWrittenOnce) {
    for (std::uint8_t Variant : {BaseVariant, EVariant}) {
        VOByteArray File(ObjectHeaderSize + 3, 0);
        const std::string_view Author = "A\r              ";
        std::copy(Author.begin(), Author.end(), File.begin());
        File[ObjectHeaderSize] = 0x23; // a byte no statement begins with
        File[ObjectHeaderSize + 1] = 0x60;
        File[ObjectHeaderSize + 2] = 0x60;
        SetHandlerAddress(File, HandlerTable::Action, 0,
                          CodeStartAddress(VariantOfNumber(Variant)));
        SetHandlerAddress(
            File, HandlerTable::Hits, 1,
            static_cast<std::uint16_t>(CodeStartAddress(VariantOfNumber(Variant)) + 2));
        const std::string What = "variant " + std::to_string(Variant);
        const Listing Raw = Decompile(File, Variant, false);
        ASSERT_EQ(std::count(Raw.begin(), Raw.end(), "00F2: END"), 2) << What;
        for (bool Tidy : {false, true})
            ExpectRoundTrip(File, Variant, Tidy, true, What + (Tidy ? " tidied" : " raw"));
        ExpectRoundTrip(File, Variant, false, false, What + " raw, without base");
        // The offset column tells too.
        std::string Text;
        DecodeObject(File, VariantOfNumber(Variant), {.Tidy = true, .Offsets = true},
                     [&](std::string_view Piece) { Text += Piece; });
        Listing Columned;
        for (std::size_t From = 0, To; (To = Text.find('\n', From)) != std::string::npos;
             From = To + 1)
            Columned.push_back(Text.substr(From, To - From));
        const CompileResult Result = CompileListing(Columned, VariantOfNumber(Variant));
        ASSERT_TRUE(Result.Ok()) << What << "\n" << Findings(Result);
        EXPECT_EQ(Result.Bytes, File)
            << What
            << " tidied with offsets, without base: " << FirstDifference(Result.Bytes, File);
    }
}

// Without a base every statement takes its canonical form; the file written
// lists as the listing compiled, and compiles again to itself.
// A raw listing shows the load of a CONTENTS test, a tidied one leaves it
// out; one raw line anywhere makes the listing raw, so that a test read
// before that line takes no load of its own either.
TEST(CompileRoundTrip, ACONTENTSTestTakesItsLoadOnlyInATidiedListing) {
    const std::string Head = "Author: A\n----------------------------------------\n"
                             "NAME Character0\n\nDEFINE ACTION\n"
                             "  IF CONTENTS Character3\n    END\n  ENDIF\n";
    struct Case {
        const char* Last;
        std::vector<std::uint8_t> Code;
    };
    const std::vector<Case> Cases = {
        {"  END\n", {0xA5, 0x1D, 0xC9, 0x03, 0xD0, 0x01, 0x60, 0x60}},
        {"  00F5: END\n", {0xC9, 0x03, 0xD0, 0x01, 0x60, 0x60}},
    };
    for (const Case& C : Cases) {
        const CompileResult Result = CompileListingText(Head + C.Last, Variant::Base);
        ASSERT_TRUE(Result.Ok()) << C.Last << Findings(Result);
        const std::vector<std::uint8_t> Code(Result.Bytes.begin() + ObjectHeaderSize,
                                             Result.Bytes.end());
        EXPECT_EQ(Code, C.Code) << C.Last;
    }
}

TEST(CompileRoundTrip, WithoutBaseTheWrittenFileListsAsTheListingCompiled) {
    for (std::uint8_t Variant : {BaseVariant, EVariant})
        for (std::uint32_t Seed = 1; Seed <= 200; ++Seed) {
            const VOByteArray Game = tools::MakeCompiledGame(Variant, Seed);
            const std::string What =
                "seed " + std::to_string(Seed) + " variant " + std::to_string(Variant);
            const Listing Tidied = Decompile(Game, Variant, true);
            const CompileResult First = CompileListing(Tidied, VariantOfNumber(Variant));
            ASSERT_TRUE(First.Ok()) << What << "\n" << Findings(First);
            EXPECT_EQ(test::WithLabelsNumbered(Decompile(First.Bytes, Variant, true)),
                      test::WithLabelsNumbered(Tidied))
                << What;
            const Listing Raw = Decompile(First.Bytes, Variant, false);
            const CompileResult Again = CompileListing(Raw, VariantOfNumber(Variant));
            ASSERT_TRUE(Again.Ok()) << What << "\n" << Findings(Again);
            EXPECT_EQ(Again.Bytes, First.Bytes) << What;
        }
}

// The sample game takes forms of its own in places (FLASH(RED) as 1, the
// second CREATE routine); without it as base the file written still lists
// as the listing compiled.
TEST(CompileRoundTrip, SampleWithoutBaseListsAsItsListing) {
    for (const auto& [Name, Variant] : {std::pair{"O.GAME", BaseVariant}, {"eO.GAME", EVariant}})
        for (bool Tidy : {false, true}) {
            const Listing Lines = Decompile(ReadSample(Name), Variant, Tidy);
            const CompileResult Result = CompileListing(Lines, VariantOfNumber(Variant));
            ASSERT_TRUE(Result.Ok()) << Findings(Result);
            EXPECT_EQ(Decompile(Result.Bytes, Variant, Tidy), Lines) << Name;
        }
}

} // namespace
} // namespace vo
