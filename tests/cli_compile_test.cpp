// vo compile and what vo check says of compiling an object file back.
#include "CliTestSupport.h"
#include "objects/Decompile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace vo::cli {
namespace {

using testing::HasSubstr;

class CompileCommand : public ScratchFolderTest {
  protected:
    std::string Sample(const std::string& Name) const {
        return Put(Name, Contents(std::string(VO_SOURCE_DIR) + "/samples/" + Name));
    }
    std::string Listing(const std::string& Name, const std::string& Of,
                        std::vector<std::string> Options = {}) const {
        std::vector<std::string> Args{"list", Of};
        Args.insert(Args.end(), Options.begin(), Options.end());
        const RunResult Listed = Run(Args);
        EXPECT_EQ(Listed.Code, 0) << Listed.Err;
        return Put(Name, Listed.Out);
    }
    // vo compile --out-dir and the operands, into the folder Out names:
    // out0, out1 and so on, one for each run.
    RunResult CompileIntoNewFolder(const std::vector<std::string>& Operands, std::string& Out) {
        Out = PathOf("out" + std::to_string(Folders++));
        std::vector<std::string> Args{"compile", "--out-dir", Out};
        Args.insert(Args.end(), Operands.begin(), Operands.end());
        return Run(Args);
    }
    int Folders = 0;
};

TEST_F(CompileCommand, EveryFormOfListingCompilesBackToTheSample) {
    const std::string Game = Sample("O.GAME");
    const std::string Bytes = Contents(Game);
    const std::vector<std::vector<std::string>> Forms = {
        {}, {"--raw"}, {"--offsets"}, {"--raw", "--offsets"}};
    for (const auto& Form : Forms) {
        const std::string Text = Listing("O.GAME.txt", Game, Form);
        const RunResult R = Run({"compile", Text, "-o", PathOf("O.NEW"), "--base", Game});
        EXPECT_EQ(R.Code, 0) << R.Err;
        EXPECT_EQ(Contents(PathOf("O.NEW")), Bytes) << testing::PrintToString(Form);
    }
}

TEST_F(CompileCommand, TheVariantComesFromTheOutputNameOrAs) {
    const std::string Text = Listing("O.GAME.txt", Sample("O.GAME"));
    const std::string E = Contents(Sample("eO.GAME"));
    // The e variant from its name, against the base variant's file.
    RunResult R = Run({"compile", Text, "-o", PathOf("eO.NEW"), "--base", PathOf("O.GAME")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(Contents(PathOf("eO.NEW")), E);
    // Standard output needs --as; standard input is read as a listing.
    R = Run({"compile", "-", "-o", "-", "--as", "eO", "--base", PathOf("O.GAME")}, Contents(Text));
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(R.Out, E);
    R = Run({"compile", Text, "-o", "-"});
    EXPECT_EQ(R.Code, 2);
    EXPECT_THAT(R.Err, HasSubstr("give the variant to write with --as O or eO"));
}

TEST_F(CompileCommand, AnOutputNamedForAnotherKindIsRefusedUnlessForced) {
    const std::string Text = Listing("O.GAME.txt", Sample("O.GAME"));
    RunResult R = Run({"compile", Text, "-o", PathOf("O.NEW"), "--as", "eO"});
    EXPECT_EQ(R.Code, 2);
    EXPECT_THAT(R.Err, HasSubstr("O.NEW: its name tells an object file (base variant), but the "
                                 "compiled file is an object file (e variant)"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("O.NEW")));
    R = Run({"compile", Text, "-o", PathOf("T.NEW"), "--as", "O"});
    EXPECT_EQ(R.Code, 2);
    EXPECT_THAT(R.Err, HasSubstr("its name tells a token file"));
    R = Run({"compile", Text, "-o", PathOf("O.NEW"), "--as", "eO", "--force"});
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_TRUE(std::filesystem::exists(PathOf("O.NEW")));
}

// A listing with findings writes nothing, and an image stays as it was.
TEST_F(CompileCommand, FindingsNameTheirLinesAndNothingIsWritten) {
    const std::string Image = Sample("GAMES.ssd");
    const std::string Before = Contents(Image);
    RunResult R = Run({"list", Image + ":O.GAME"});
    std::string Text = R.Out;
    Text.replace(Text.find("SCORE(10)"), 9, "SCORE(300)");
    Text.replace(Text.find("IF EASTOF"), 9, "IF EASTOF GOTO Nowhere");
    const std::string Edited = Put("O.GAME.txt", Text);
    R = Run({"compile", Edited, "-o", Image + ":O.GAME", "--base", Image + ":O.GAME"});
    EXPECT_EQ(R.Code, 1);
    // The IF that became a jump leaves its ENDIF with no IF.
    EXPECT_THAT(R.Err, HasSubstr("O.GAME.txt:15: label Nowhere is named but never defined\n"));
    EXPECT_THAT(R.Err, HasSubstr("O.GAME.txt:17: ENDIF with no IF open\n"));
    EXPECT_THAT(R.Err, HasSubstr("O.GAME.txt:24: SCORE(300): 300 is out of range"));
    EXPECT_THAT(R.Err, HasSubstr("O.GAME.txt: 3 findings above: nothing is written"));
    EXPECT_EQ(Contents(Image), Before);
    R = Run({"compile", Edited, "-o", PathOf("O.NEW")});
    EXPECT_EQ(R.Code, 1);
    EXPECT_FALSE(std::filesystem::exists(PathOf("O.NEW")));
}

// The files below a folder, relative to it.
std::set<std::string> FilesBelow(const std::string& Folder) {
    std::set<std::string> Names;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder, Error))
        if (Entry.is_regular_file())
            Names.insert(Entry.path().lexically_relative(Folder).string());
    return Names;
}

TEST_F(CompileCommand, IntoAFolder) {
    const std::string Base = Listing("O.GAME.txt", Sample("O.GAME"));
    const std::string E = Listing("eO.GAME.txt", Sample("eO.GAME"));
    Put("O.BAD.txt", std::string("Author: X\n  FLIP\n"));
    Put("GAME.txt", Contents(Base));
    // A folder of listings as vo list --out-dir writes them, and other text.
    std::filesystem::create_directories(PathOf("lists/disc"));
    std::filesystem::create_directories(PathOf("tokens"));
    Put("lists/O.GAME.txt", Contents(Base));
    Put("lists/disc/eO.GAME.txt", Contents(E));
    Put("lists/disc/T.GAME.txt", std::string("Author: X\n"));
    Put("lists/README.txt", std::string("notes\n"));
    Put("lists/O.GAME", std::string("not a listing"));
    Put("tokens/T.GAME.txt", std::string("Author: X\n"));
    const std::string Bad = PathOf("O.BAD.txt");
    struct Case {
        std::vector<std::string> Operands;
        int Code;
        std::set<std::string> Written;
        std::vector<std::string> Said; // on standard error, in this order
    };
    const Case Cases[] = {
        {{PathOf("lists")},
         0,
         {"lists/O.GAME", "lists/disc/eO.GAME"},
         {PathOf("lists/README.txt") + ": skipped: its name tells no object file",
          PathOf("lists/disc/T.GAME.txt") + ": skipped: the listing of a token file"}},
        {{Base, E, Bad},
         1,
         {"O.GAME", "eO.GAME"},
         {"O.BAD.txt:2: a statement outside any handler",
          "O.BAD.txt: 1 finding above: nothing is written"}},
        {{"--as", "eO", PathOf("GAME.txt")}, 0, {"GAME"}, {}},
        {{PathOf("GAME.txt")}, 1, {}, {"GAME.txt: its name tells no object file"}},
        {{PathOf("tokens"), E},
         1,
         {"eO.GAME"},
         {"tokens: holds no listing of an object file (O.NAME.txt, eO.NAME.txt): nothing to do"}},
        {{Base, "--base", PathOf("O.GAME")},
         2,
         {},
         {"--base " + PathOf("O.GAME") + ": with --out-dir, the folder or disc image"}},
        {{"--as", "O", "-", "-"}, 2, {}, {"standard input (\"-\") can be read only once"}},
        {{"-"}, 2, {}, {"reading standard input (\"-\") needs --as O or eO"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Operands));
        std::string Out;
        const RunResult R = CompileIntoNewFolder(C.Operands, Out);
        EXPECT_EQ(R.Code, C.Code) << R.Err;
        EXPECT_EQ(FilesBelow(Out), C.Written);
        std::size_t From = 0;
        for (const std::string& Text : C.Said) {
            const std::size_t At = R.Err.find(Text, From);
            EXPECT_NE(At, std::string::npos) << Text << "\nin\n" << R.Err;
            From = At == std::string::npos ? From : At;
        }
    }
    // What was written lists as the listing compiled: the e variant's as
    // its own file lists, and the listing with --as in the variant it names.
    EXPECT_EQ(Run({"list", PathOf("out0/lists/disc/eO.GAME")}).Out, Contents(E));
    EXPECT_EQ(Run({"list", "--as", "eO", PathOf("out2/GAME")}).Out, Contents(Base));
}

// Each listing against the file at its place below --base, a folder or a
// disc image: what was not edited keeps its bytes.
TEST_F(CompileCommand, IntoAFolderAgainstTheirBases) {
    const std::string Image = Sample("GAMES.ssd");
    ASSERT_EQ(Run({"list", "--out-dir", PathOf("lists"), Image}).Code, 0);
    const std::string Edited = PathOf("lists/GAMES.ssd/O.GAME.txt");
    std::string Text = Contents(Edited);
    Text.replace(Text.find("SCORE(10)"), 9, "SCORE(25)");
    Put("lists/GAMES.ssd/O.GAME.txt", Text);
    Put("O.GAME.txt", Text);
    const std::string Game = Contents(Sample("O.GAME"));
    const std::string E = Contents(Sample("eO.GAME"));
    const std::string EListing = Listing("eO.GAME.txt", PathOf("eO.GAME"));
    Put("lists/eO.GAME", E);
    struct Case {
        std::vector<std::string> Operands;
        int Code;
        std::vector<std::pair<std::string, std::string>> Written; // name, the file it equals
        std::string Said;
    };
    const Case Cases[] = {
        // The listings of an image against the image.
        {{"--base", Image, PathOf("lists/GAMES.ssd")},
         0,
         {{"GAMES.ssd/O.GAME", Game}, {"GAMES.ssd/eO.GAME", E}},
         "T.GAME.txt: skipped"},
        // Listings named, against the folder they were listed from.
        {{"--base", Dir, PathOf("O.GAME.txt"), EListing},
         0,
         {{"O.GAME", Game}, {"eO.GAME", E}},
         ""},
        // A listing with no base in its place writes nothing; the others go on.
        {{"--base", PathOf("lists"), EListing, PathOf("O.GAME.txt")},
         1,
         {{"eO.GAME", E}},
         "/O.GAME.txt: its base, " + PathOf("lists/O.GAME") + ": cannot open"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Operands));
        std::string Out;
        const RunResult R = CompileIntoNewFolder(C.Operands, Out);
        EXPECT_EQ(R.Code, C.Code) << R.Err;
        EXPECT_THAT(R.Err, HasSubstr(C.Said));
        std::set<std::string> Names;
        for (const auto& [Name, Like] : C.Written) {
            Names.insert(Name);
            const std::string Bytes = Contents(Out + "/" + Name);
            ASSERT_EQ(Bytes.size(), Like.size()) << Name;
            // The edited listing differs from its base in the score alone.
            std::size_t Differ = 0;
            for (std::size_t i = 0; i < Bytes.size(); ++i)
                Differ += Bytes[i] != Like[i] ? 1 : 0;
            EXPECT_EQ(Differ, Name.ends_with("/O.GAME") || Name == "O.GAME" ? 1u : 0u) << Name;
        }
        EXPECT_EQ(FilesBelow(Out), Names);
    }
}

TEST_F(CompileCommand, CheckTellsWhetherAnObjectFileCompilesBack) {
    RunResult R = Run({"check", Sample("O.GAME")});
    EXPECT_EQ(R.Code, 0);
    EXPECT_THAT(R.Out,
                HasSubstr("O.GAME: compiles back to the same bytes from its tidied listing"));

    // A comparison with no load of the contents before it: the tidied
    // listing shows a CONTENTS test, whose load the base does not have.
    VOByteArray Odd(240, 0);
    Odd[16] = 0xB0, Odd[48] = 0x5B; // character 0's ACTION handler at offset 240
    Odd.insert(Odd.end(), {0xE6, 0x10, 0xC9, 0x05, 0xD0, 0x02, 0xE6, 0x10, 0x60});
    R = Run({"check", Put("O.ODD", Odd)});
    EXPECT_THAT(R.Out, HasSubstr("O.ODD: compiles back to the same bytes from its tidied listing"));

    // Overlapping handlers are not compiled back, and say so.
    VOByteArray Shared = Odd;
    Shared[17] = 0xB0, Shared[49] = 0x5B;
    R = Run({"check", Put("O.SHARED", Shared)});
    EXPECT_THAT(R.Out, HasSubstr("O.SHARED: is not compiled back: its handlers are not laid out "
                                 "as the kit lays them out"));
}

} // namespace
} // namespace vo::cli
