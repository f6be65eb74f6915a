// Reading a listing as the window moves through it: jumps and their
// targets, the lines that jump to a place, IF blocks, folds and the
// outline, on one small listing that mixes tidied and raw lines.
#include "objects/ListingReading.h"

#include <QTest>

#include <optional>
#include <vector>

using namespace vo;

namespace {

// Line numbers on the left, from 0.
const Listing Lines{
    /*  0 */ "Author: X",
    /*  1 */ std::string(40, '-'),
    /*  2 */ "NAME Hero",
    /*  3 */ "",
    /*  4 */ "DEFINE TYPE",
    /*  5 */ "  Animate",
    /*  6 */ "",
    /*  7 */ "DEFINE ACTION",
    /*  8 */ "",
    /*  9 */ "LABEL Label00F0",
    /* 10 */ "  IF EASTOF",
    /* 11 */ "    MOVE(W)",
    /* 12 */ "  ELSE",
    /* 13 */ "    IF KEY",
    /* 14 */ "      LOOK(N)",
    /* 15 */ "    ENDIF",
    /* 16 */ "  ENDIF",
    /* 17 */ "  IF HITBY",
    /* 18 */ "  IF CHANCE(12.5%) GOTO Label00F0",
    /* 19 */ "  GOTO Label0105",
    /* 20 */ "  END",
    /* 21 */ "",
    /* 22 */ "LABEL Label0105",
    /* 23 */ "  FLASH(RED)",
    /* 24 */ "  END",
    /* 25 */ "",
    /* 26 */ "DEFINE HITS",
    /* 27 */ "  IF HITBY Character5",
    /* 28 */ "    KILLVARDEK",
    /* 29 */ "  ENDIF",
    /* 30 */ "  END",
    /* 31 */ std::string(40, '-'),
    /* 32 */ "NAME Gem",
    /* 33 */ "DEFINE HITS",
    /* 34 */ "0146: IF NOT KEY GOTO 0x0150",
    /* 35 */ "0150: END",
};

// The offsets the decoder gave the statement lines above (raw lines carry
// their own).
std::vector<std::int64_t> Offsets() {
    std::vector<std::int64_t> At(Lines.size(), NoOffset);
    At[10] = 0xF0;
    At[11] = 0xF5;
    At[13] = 0xFA;
    At[14] = 0xFF;
    At[17] = 0x110;
    At[18] = 0x112;
    At[19] = 0x11F;
    At[20] = 0x122;
    At[23] = 0x105;
    At[24] = 0x109;
    At[27] = 0x139;
    At[28] = 0x13F;
    At[30] = 0x141;
    return At;
}

using Found = std::optional<std::size_t>;

} // namespace

// Qt Test runs the private slots one after another on a single object, so they share At and Held.
// Both are const, which keeps one check from changing what the next one reads.
class ListingReadingTest : public QObject {
    Q_OBJECT

    const std::vector<std::int64_t> At = Offsets();
    // Members are initialised in the order they are declared, so At has to stay above Held, which
    // is built from it.
    const HeldLines Held{Lines, At};

  private slots:
    void linesSayWhatTheyAre() {
        // An empty Word or Jump means the line has none. The rows come in near pairs: IF HITBY
        // with an argument opens a block and the bare form does not, and GOTOX is not taken for a
        // GOTO, so that IF still opens a block.
        const struct {
            const char* Text;
            LineRole Role;
            const char* Word;
            const char* Jump;
        } Cases[] = {
            {"  IF EASTOF", LineRole::OpensBlock, "", ""},
            {"IF HITBY(Character3)", LineRole::OpensBlock, "", ""},
            {"  IF HITBY", LineRole::Other, "", ""},
            {"  IF CHANCE(12.5%) GOTO Label00F0", LineRole::Other, "", "Label00F0"},
            {"00F0: IF NOT EASTOF GOTO 0x00FA", LineRole::Other, "", "0x00FA"},
            {"0102: GOTO 0x0108", LineRole::Other, "", "0x0108"},
            {"    ELSE", LineRole::Else, "", ""},
            {"  ENDIF ", LineRole::EndIf, "", ""},
            {"LABEL Label0162", LineRole::Label, "Label0162", ""},
            {"NAME Monster", LineRole::Name, "Monster", ""},
            {"DEFINE HITS", LineRole::Define, "HITS", ""},
            {"----------------------------------------", LineRole::Separator, "", ""},
            {"  IF EASTOF GOTOX", LineRole::OpensBlock, "", ""},
            {"Author: Sample Author", LineRole::Other, "", ""},
        };
        for (const auto& Case : Cases) {
            const LineReading Reading = ReadLine(Case.Text);
            QVERIFY2(Reading.Role == Case.Role, Case.Text);
            // Both sides become QString so that a mismatch prints the two texts.
            QCOMPARE(QString::fromStdString(std::string(Reading.Word)), QString(Case.Word));
            QCOMPARE(QString::fromStdString(std::string(Reading.Jump)), QString(Case.Jump));
        }
    }

    // The block of an IF, ELSE or ENDIF is its own; of any other line the
    // innermost holding it. A bare IF HITBY and IF ... GOTO open none.
    void blocksAroundALine() {
        const struct {
            std::size_t Line;
            std::optional<std::vector<std::size_t>> Parts; // IF, ELSEs, ENDIF
        } Cases[] = {
            {10, {{10, 12, 16}}}, {11, {{10, 12, 16}}}, {12, {{10, 12, 16}}}, {14, {{13, 15}}},
            {15, {{13, 15}}},     {16, {{10, 12, 16}}}, {28, {{27, 29}}},     {17, std::nullopt},
            {18, std::nullopt},   {9, std::nullopt},    {7, std::nullopt},    {2, std::nullopt},
        };
        for (const auto& Case : Cases) {
            const std::optional<BlockParts> Block = BlockAt(Held, Case.Line);
            QVERIFY2(Block.has_value() == Case.Parts.has_value(),
                     qPrintable(QString::number(Case.Line)));
            // The check above leaves the slot when the two sides disagree, so an empty Block here
            // means empty Parts as well; skipping it keeps *Case.Parts from being read with no
            // value.
            if (!Block)
                continue;
            std::vector<std::size_t> Parts{Block->If};
            Parts.insert(Parts.end(), Block->Elses.begin(), Block->Elses.end());
            if (Block->EndIf)
                Parts.push_back(*Block->EndIf);
            QVERIFY2(Parts == *Case.Parts, qPrintable(QString::number(Case.Line)));
        }
        // A block the handler ends before its ENDIF has none.
        const Listing Open{"DEFINE ACTION", "  IF KEY", "    FLIP", "DEFINE HITS"};
        const std::optional<BlockParts> Unclosed = BlockAt(HeldLines(Open), 2);
        QVERIFY(Unclosed && Unclosed->If == 1 && !Unclosed->EndIf);
    }

    // A jump goes to the line placing its label, else to the statement at
    // its offset; the lines that jump to a place are found by either.
    void jumpsAndTheirPlaces() {
        QCOMPARE(JumpDestination(Held, 18), Found(9));
        QCOMPARE(JumpDestination(Held, 19), Found(22));
        QCOMPARE(JumpDestination(Held, 34), Found(35));
        QCOMPARE(JumpDestination(Held, 11), Found());
        const Listing Lost{"  GOTO Label0999", "0100: END"};
        // No line places Label0999 and no statement sits at 0x999, so the jump has no destination;
        // it does not settle for the nearest statement, 0x100.
        QCOMPARE(JumpDestination(HeldLines(Lost), 0), Found());

        const struct {
            std::size_t Line;
            std::vector<std::size_t> From;
        } Cases[] = {
            {9, {18}}, {10, {18}}, {22, {19}}, {23, {19}}, {35, {34}}, {28, {}},
        };
        for (const auto& Case : Cases) {
            const std::optional<Place> To = PlaceAt(Held, Case.Line);
            QVERIFY2(To.has_value(), qPrintable(QString::number(Case.Line)));
            QVERIFY2(JumpsTo(Held, *To) == Case.From, qPrintable(QString::number(Case.Line)));
        }
        // An ELSE has neither a label nor an offset, so there is nothing a jump could name.
        QVERIFY(!PlaceAt(Held, 12));
    }

    // A go-to target: the label's line, else the line at the offset, else
    // the statement holding it; nothing past the code.
    void goToPlaces() {
        QCOMPARE(PlaceLine(Held, 0xF0), Found(9));
        QCOMPARE(PlaceLine(Held, 0xF5), Found(11));
        QCOMPARE(PlaceLine(Held, 0xF7), Found(11));
        QCOMPARE(PlaceLine(Held, 0x105), Found(22));
        QCOMPARE(PlaceLine(Held, 0x13F), Found(28));
        QCOMPARE(PlaceLine(Held, 0x150), Found(35));
        QCOMPARE(PlaceLine(Held, 0x9999), Found());
        // Without the offsets the listing still gives 0xF0 and 0x105 through its labels and 0x146
        // and 0x150 through its raw lines, but 0xF5 can't be worked out from those.
        QCOMPARE(PlaceLine(HeldLines(Lines), 0xF5), Found());
    }

    void foldsAndWhatTheyHide() {
        // End is the last line hidden, and {} marks a line that heads no fold. An IF hides its
        // ENDIF too; a DEFINE runs to the line before the next DEFINE or separator, blanks
        // included, so 7 ends at 25. Hero's fold stops at 30, before the separator on 31, and
        // Gem's runs to the end of the listing.
        const struct {
            std::size_t Line;
            Found End;
        } Cases[] = {
            {10, 16}, {13, 15}, {27, 29}, {2, 30},  {4, 6},   {7, 25},
            {26, 30}, {32, 35}, {33, 35}, {11, {}}, {17, {}}, {9, {}},
        };
        for (const auto& Case : Cases)
            QVERIFY2(FoldEnd(Held, Case.Line) == Case.End, qPrintable(QString::number(Case.Line)));
        QVERIFY(HeadsFold("NAME Hero") && HeadsFold("  IF KEY") && !HeadsFold("  IF HITBY"));

        QCOMPARE(FoldAround(Held, 11), Found(10));
        QCOMPARE(FoldAround(Held, 14), Found(13));
        QCOMPARE(FoldAround(Held, 23), Found(7));
        QCOMPARE(FoldAround(Held, 5), Found(4));
        QCOMPARE(FoldAround(Held, 3), Found(2));
        QCOMPARE(FoldAround(Held, 0), Found());
    }

    void outlineOfCharactersAndHandlers() {
        const std::vector<OutlineEntry> Outline = ReadOutline(Held);
        QCOMPARE(Outline.size(), std::size_t{2});
        QCOMPARE(QString::fromStdString(Outline[0].Name), QStringLiteral("Hero"));
        QCOMPARE(Outline[0].Line, std::size_t{2});
        // Hero has three DEFINE lines, but DEFINE TYPE is not counted as a handler, so ACTION
        // comes first and HITS second.
        QCOMPARE(Outline[0].Handlers.size(), std::size_t{2});
        QCOMPARE(QString::fromStdString(Outline[0].Handlers[0].Name), QStringLiteral("ACTION"));
        QCOMPARE(Outline[0].Handlers[0].Line, std::size_t{7});
        QCOMPARE(Outline[0].Handlers[0].Offset, std::int64_t{0xF0});
        QCOMPARE(Outline[0].Handlers[1].Offset, std::int64_t{0x139});
        QCOMPARE(QString::fromStdString(Outline[1].Name), QStringLiteral("Gem"));
        QCOMPARE(Outline[1].Handlers.size(), std::size_t{1});
        QCOMPARE(Outline[1].Handlers[0].Offset, std::int64_t{0x146});

        // Where is the character's index and the handler's index within it, with -1 for a line
        // before the first handler. The separator on 31 still counts as part of Hero's HITS,
        // although no fold of Hero hides it.
        const struct {
            std::size_t Line;
            std::optional<std::pair<std::size_t, int>> Where;
        } Cases[] = {
            {0, std::nullopt}, {3, {{0, -1}}},  {12, {{0, 0}}}, {26, {{0, 1}}},
            {31, {{0, 1}}},    {32, {{1, -1}}}, {35, {{1, 0}}},
        };
        for (const auto& Case : Cases) {
            // Inside this loop Found is a variable that hides the alias of the same name.
            const std::optional<OutlinePlace> Found = OutlinePlaceOf(Outline, Case.Line);
            QVERIFY2(Found.has_value() == Case.Where.has_value(),
                     qPrintable(QString::number(Case.Line)));
            if (Found)
                QVERIFY2(Found->Character == Case.Where->first &&
                             Found->Handler == Case.Where->second,
                         qPrintable(QString::number(Case.Line)));
        }
    }

    // Renaming a label finds its LABEL line and every GOTO naming it, in
    // any letter case, and nothing else (a jump to an offset, a word in a
    // statement); a name already used or one no listing can hold is refused.
    void renamingALabel() {
        // This local hides the member Held and is built from the same lines and offsets.
        const HeldLines Held(Lines, Offsets());
        QCOMPARE(LabelOnLine(Lines[9]), std::optional<std::string>("Label00F0"));
        QCOMPARE(LabelOnLine(Lines[18]), std::optional<std::string>("Label00F0"));
        QCOMPARE(LabelOnLine(Lines[34]), std::nullopt); // GOTO 0x0150: an offset
        QCOMPARE(LabelOnLine(Lines[11]), std::nullopt);

        const LabelRename Done = RenameLabel(Held, "label00f0", "Top");
        QCOMPARE(QString::fromStdString(Done.Refusal), QString());
        // A wrong count ends the slot here, before Uses[0] and Uses[1] are read.
        QCOMPARE(Done.Uses.size(), std::size_t{2});
        QCOMPARE(Done.Uses[0].Line, std::size_t{9});
        QCOMPARE(Lines[9].substr(Done.Uses[0].Column, Done.Uses[0].Length), "Label00F0");
        QCOMPARE(Done.Uses[1].Line, std::size_t{18});
        QCOMPARE(Lines[18].substr(Done.Uses[1].Column, Done.Uses[1].Length), "Label00F0");

        const struct {
            const char* New;
            const char* Says;
        } Refused[] = {
            {"label0105", "uses the label Label0105 already (line 20)"},
            {"", "needs a name"},
            {"Two Words", "one word of letters, digits and underscores"},
            {"Caf\xC3\xA9", "one word of letters"},
            {"9Lives", "begins with a letter"},
            {"Label0200", "stands for the offset it spells"},
        };
        for (const auto& C : Refused) {
            const LabelRename Not = RenameLabel(Held, "Label00F0", C.New);
            QVERIFY2(Not.Refusal.find(C.Says) != std::string::npos, Not.Refusal.c_str());
            // A refusal comes with no uses, so a caller going through Uses would change nothing.
            QVERIFY(Not.Uses.empty());
        }
        QCOMPARE(RenameLabel(Held, "Nowhere", "Somewhere").Refusal,
                 std::string("the listing has no label Nowhere"));
    }
};

// Supplies main, which runs the slots. The class is declared in a .cpp file, so the moc output has
// to be included after it for Q_OBJECT to link.
QTEST_MAIN(ListingReadingTest)
#include "ListingReading_test.moc"
