// Warnings when a file does not look like the kind it is read as, the
// variant told from the handler addresses, and vo convert's refusal of an
// output name that tells the wrong kind. Run in-process on files in a
// temporary folder.
#include "CliTestSupport.h"
#include "cli/VoCli.h"
#include "convert/Convert.h"
#include "objects/Decompile.h"
#include "objects/ObjectFile.h"
#include "tokens/TokenFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using test::Vo;

// An object file of 400 bytes whose characters 0 and 3 have handlers at the
// given offsets, addressed for the variant (0 base, 1 e).
VOByteArray ObjectFile(std::uint8_t Variant, std::size_t Size = 400) {
    // The buffer is made at least ObjectHeaderSize long, so clearing the header and setting the
    // two handler entries stay inside it even when a shorter Size is asked for. The resize at the
    // end then cuts it to Size.
    VOByteArray Data(std::max<std::size_t>(Size, ObjectHeaderSize), 0xEA);
    // With the header zeroed no other character has a handler, so the two set below are the ones
    // the expected texts count as "all 2 handlers".
    std::fill(Data.begin(), Data.begin() + ObjectHeaderSize, 0);
    const std::uint16_t Base = LoadBase(VariantOfNumber(Variant));
    // Offset 240 is the first byte after the header: 0x5AC0 + 240 = 0x5BB0 for the base variant,
    // 0x4990 + 240 = 0x4A80 for e. Read with the other load address, 0x5BB0 falls at offset 4640,
    // past a file of 400 bytes, and 0x4A80 falls below 0x5AC0, so the wrong variant cannot fit.
    SetHandlerAddress(Data, HandlerTable::Action, 0, static_cast<std::uint16_t>(Base + 240));
    SetHandlerAddress(Data, HandlerTable::Hits, 3, static_cast<std::uint16_t>(Base + 300));
    Data.resize(Size);
    return Data;
}

using CliWarnings = ScratchFolderTest;

// Decodes the bytes directly, without the command line, by joining the pieces DecodeObject hands
// to its callback. The tests compare standard output with this text, so they check which variant
// was used and not the wording of a listing.
std::string Listed(const VOByteArray& Data, std::uint8_t Variant) {
    std::string Text;
    DecodeObject(Data, VariantOfNumber(Variant), {},
                 [&Text](std::string_view Piece) { Text += Piece; });
    return Text;
}

TEST_F(CliWarnings, AnObjectFileUnlikeItsKindIsListedAfterAWarning) {
    const VOByteArray EFile = ObjectFile(EVariant);
    const VOByteArray BaseFile = ObjectFile(BaseVariant);
    // The cut keeps the ACTION address of character 0, whose offset 240 is now past the end. The
    // expected warning counts that one handler and does not mention the HITS handler of character
    // 3.
    const VOByteArray Cut = VOByteArray(BaseFile.begin(), BaseFile.begin() + 100);
    VOByteArray PastEnd = BaseFile;
    // 0x7000 - 0x5AC0 = 0x1540, or 5440, which is past 400 bytes. The two other handlers still fit
    // the base variant, so a warning about this one address is expected and none about the
    // variant.
    SetHandlerAddress(PastEnd, HandlerTable::Action, 5, 0x7000);
    const struct {
        std::string Name;
        VOByteArray Data;
        // The variant the file's name selects. The listing must follow it even where the handlers
        // fit the other one, as for O.EFILE.
        std::uint8_t Variant;
        std::vector<std::string> Warnings;
    } Cases[] = {
        {"O.RIGHT", BaseFile, BaseVariant, {}},
        {"eO.RIGHT", EFile, EVariant, {}},
        {"O.EFILE",
         EFile,
         BaseVariant,
         {"warning: its handler addresses fit the e variant, not the base variant it is read as: "
          "all 2 handlers point into its code only when it is loaded at 0x4990 (--as eO reads it "
          "so)"}},
        {"eO.BASEFILE",
         BaseFile,
         EVariant,
         {"warning: its handler addresses fit the base variant, not the e variant it is read as: "
          "all 2 handlers point into its code only when it is loaded at 0x5AC0 (--as O reads it "
          "so)"}},
        {"O.CUT",
         Cut,
         BaseVariant,
         {"warning: only 100 bytes, shorter than the 240-byte header of an object file",
          "warning: 1 handler address points past the end of the file (100 bytes): character 0 "
          "ACTION 0x5BB0 (offset 0x00F0); the code there is not listed"}},
        {"O.PASTEND",
         PastEnd,
         BaseVariant,
         {"warning: 1 handler address points past the end of the file (400 bytes): character 5 "
          "ACTION 0x7000 (offset 0x1540); the code there is not listed"}},
    };
    for (const auto& Case : Cases) {
        const std::string Path = Put(Case.Name, Case.Data);
        // Built in the order the warnings must appear. It stays empty for the two well-matched
        // files, so for them standard error must be silent.
        std::string Said;
        for (const std::string& Warning : Case.Warnings)
            Said += "vo: " + Path + ": " + Warning + "\n";
        const RunResult Listing = Vo({"list", Path});
        EXPECT_EQ(Listing.Code, 0) << Case.Name;
        EXPECT_EQ(Listing.Out, Listed(Case.Data, Case.Variant)) << Case.Name;
        EXPECT_EQ(Listing.Err, Said) << Case.Name;
        // The same warning wherever the file is read as an object file.
        EXPECT_EQ(Vo({"convert", Path, "-o", "-"}).Err, Said) << Case.Name;
        EXPECT_EQ(Vo({"list", "--out-dir", PathOf("out"), Path}).Err, Said) << Case.Name;
        // Compared by its start, which leaves room for what check prints after the warnings.
        EXPECT_THAT(Vo({"check", Path}).Err, StartsWith(Said)) << Case.Name;
    }
}

TEST_F(CliWarnings, ListTellsTheVariantFromTheHandlersWhenTheNameDoesNot) {
    const VOByteArray EFile = ObjectFile(EVariant);
    const std::string Path = Put("GAME", EFile);
    const RunResult Told = Vo({"list", Path});
    EXPECT_EQ(Told.Code, 0);
    EXPECT_EQ(Told.Out, Listed(EFile, EVariant));
    // A note and not a warning: under 0x5AC0 both addresses would lie before the load address,
    // which leaves the e variant as the one that fits.
    EXPECT_EQ(Told.Err,
              "vo: " + Path +
                  ": its name tells no kind; read as an object file (e "
                  "variant), since all its 2 handlers point into its code only when it is "
                  "loaded at 0x4990 (--as eO says so)\n");

    // With --as there is nothing to tell; a file of no handlers, a cut header,
    // or handlers that fit both variants tell nothing, and the usage error stays.
    EXPECT_EQ(Vo({"list", Path, "--as", "eO"}).Err, "");
    // At 5000 bytes the address 0x5BB0 is inside the file either way: offset 240 from 0x5AC0 and
    // offset 4640 from 0x4990. With the HITS handler cleared below, this one ambiguous address is
    // all there is to go by.
    VOByteArray Both = ObjectFile(BaseVariant, 5000);
    SetHandlerAddress(Both, HandlerTable::Hits, 3, 0);
    for (const auto& [Name, Data] : std::vector<std::pair<std::string, VOByteArray>>{
             {"NOHANDLERS", VOByteArray(400, 0)},
             {"CUT", VOByteArray(EFile.begin(), EFile.begin() + 200)},
             {"BOTH", Both}}) {
        const RunResult Untold = Vo({"list", Put(Name, Data)});
        EXPECT_EQ(Untold.Code, 2) << Name;
        EXPECT_EQ(Untold.Out, "") << Name;
        EXPECT_THAT(Untold.Err, StartsWith("vo: " + PathOf(Name) + ": cannot tell its kind"))
            << Name;
    }
}

TEST_F(CliWarnings, TokeniseWarnsOfABinaryListingAndTokenisesItAnyway) {
    VOByteArray TokenFile;
    // Written by the tokeniser itself, so the input is a real token file and its bytes are what
    // set off the warning.
    Tokenise(TokenFile, {"Author: JO", std::string(40, '-'), "NAME X"});
    const std::string Path = Put("T.GAME", TokenFile);
    const RunResult Result = Vo({"tokenise", Path, "-o", "-"});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_FALSE(Result.Out.empty());
    EXPECT_EQ(Result.Err, "vo: " + Path +
                              ": warning: does not look like a listing: it holds "
                              "bytes that no text file holds (a token or object file? vo list "
                              "shows its listing)\n");
    // The counterpart: plain text must not set off the warning, whatever else tokenise says of a
    // listing this short.
    EXPECT_THAT(Vo({"tokenise", Put("l.txt", {'A', '\n'}), "-o", "-"}).Err,
                Not(HasSubstr("does not look like a listing")));
}

TEST_F(CliWarnings, ConvertRefusesAnOutputNameOfTheWrongKindUnlessForced) {
    // The input is a base file, so the converted file is of the e variant. That is why eO. is the
    // right prefix and why GAME.bin, whose name tells no kind, passes too.
    const std::string Base = Put("O.GAME", ObjectFile(BaseVariant));
    const struct {
        std::string Target;
        std::string Told; // what its name tells; empty: accepted
    } Cases[] = {
        {"eO.GAME", ""},
        {"GAME.bin", ""},
        {"O.COPY", "an object file (base variant)"},
        {"T.GAME", "a token file"},
        {"eT.GAME", "a token file (e variant)"},
    };
    for (const auto& Case : Cases) {
        const std::string Target = PathOf("out/" + Case.Target);
        fs::create_directories(PathOf("out"));
        const RunResult Result = Vo({"convert", Base, "-o", Target});
        if (Case.Told.empty()) {
            EXPECT_EQ(Result.Code, 0) << Case.Target << Result.Err;
            EXPECT_TRUE(fs::exists(Target)) << Case.Target;
            continue;
        }
        EXPECT_EQ(Result.Code, 2) << Case.Target;
        EXPECT_THAT(Result.Err,
                    StartsWith("vo: " + Target + ": its name tells " + Case.Told +
                               ", but the converted file is an object file (e variant); name "
                               "it with \"eO.\", or give --force to write it under this name\n"))
            << Case.Target;
        // Checked before the forced run below, which writes this same path. A refusal must leave
        // no file behind.
        EXPECT_FALSE(fs::exists(Target)) << Case.Target;

        // With --force the name changes nothing in the content: the file must hold the bytes
        // Convert gives for the same input.
        EXPECT_EQ(Vo({"convert", Base, "-o", Target, "--force"}).Code, 0) << Case.Target;
        VOByteArray Expected;
        Convert(Expected, ObjectFile(BaseVariant), BaseVariant);
        EXPECT_EQ(Contents(Target), std::string(Expected.begin(), Expected.end())) << Case.Target;
    }
    // And the other way: from eO. the converted file is base, so O. is right and eO. is not.
    const std::string E = Put("eO.GAME", ObjectFile(EVariant));
    EXPECT_EQ(Vo({"convert", E, "-o", PathOf("out/O.BACK")}).Code, 0);
    EXPECT_EQ(Vo({"convert", E, "-o", PathOf("out/eO.SAME")}).Code, 2);
}

} // namespace
} // namespace vo::cli
