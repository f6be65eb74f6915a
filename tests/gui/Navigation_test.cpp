// Finding one's way in the window: find, go to a label or offset, line
// numbers, the status bar, recent files, the open dialog's folder and
// filters, and colours that read on light and dark palettes.
#include "GuiTestSupport.h"

#include "app/StatusField.h"

#include "app/FindBar.h"
#include "app/ImageList.h"
#include "app/ListingHighlighter.h"
#include "objects/Decompile.h"
#include "objects/ListingPlaces.h"
#include "objects/ListingReading.h"
#include "tools/DiscImage.h"
#include "tools/SampleGame.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

using namespace vo;
using namespace vo::app;
using namespace vo::app::test;

namespace {

// The indexes of the lines holding Text.
std::vector<int> LinesHolding(const Listing& Lines, const std::string& Text) {
    // Matching is case-sensitive and each line counts once, however often Text stands in it. The
    // indexes come out in ascending order, so front() and back() are the first and last places in
    // the listing.
    std::vector<int> Found;
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].find(Text) != std::string::npos)
            Found.push_back(static_cast<int>(i));
    return Found;
}

// The format the highlighter gave the character at Position of line Line.
QTextCharFormat FormatAt(QTextDocument& Document, int Line, int Position) {
    // The highlighting is read from the block's layout, since formats put there are kept apart
    // from the document's own character formats and a text cursor would not report them.
    const QTextBlock Block = Document.findBlockByNumber(Line);
    // A range covers Start up to but not including Start + Length: one that starts at 6 and is 9
    // long holds positions 6 to 14. The first range that holds Position wins.
    for (const QTextLayout::FormatRange& Range : Block.layout()->formats())
        if (Position >= Range.start && Position < Range.start + Range.length)
            return Range.format;
    // A character in no range gives a default format, so a comparison with a format that sets a
    // colour fails instead of passing by accident.
    return {};
}

// Only the roles the colour test depends on are set by hand; contrast is measured against Base,
// the background of the text.
QPalette DarkPalette() {
    QPalette Dark;
    Dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    Dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    Dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    return Dark;
}

QPalette LightPalette() {
    QPalette Light;
    Light.setColor(QPalette::Base, Qt::white);
    Light.setColor(QPalette::Text, Qt::black);
    return Light;
}

} // namespace

// Qt Test runs each private slot as a test on this one object, so they share Dir. Each test that
// writes files keeps to its own subfolder ("find", "goto", "status" and so on) and builds its own
// DrivenForm, so that neither files nor window state pass from one to another. Dir removes its
// folder when the object goes.
class NavigationTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

  private slots:
    // Find (the standard key) opens the bar; Return and Find Next go from
    // one place to the next and round from the top.
    void findAndFindNext() {
        const VOByteArray Bytes = ObjectFile(BaseVariant);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {PlaceFile(Dir, "find/O.GAME", Bytes)});
        Form.show();
        // Shortcuts and keyboard focus go to the active window, so the key sequences below would
        // be lost if they were sent before this.
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        // The expected places are worked out from the lines on show, not by the finder. At least
        // three are needed, so that the next place, the last and the way round are different
        // lines.
        const std::vector<int> Places = LinesHolding(Form.DisplayLines(), "ENDIF");
        QVERIFY(Places.size() >= 3);

        QVERIFY(!Part<FindBar>(Form)->isVisible());
        QTest::keySequence(&Form, QKeySequence::Find);
        QVERIFY(Part<FindBar>(Form)->isVisible());
        // Focus can arrive a little after the bar shows, so it is polled for; typing goes to the
        // edit only once this holds.
        QTRY_VERIFY(Part<FindBar>(Form)->findEdit->hasFocus());
        // The text is typed in lower case while the listing holds it in capitals, so this also
        // checks that the search ignores case by default.
        QTest::keyClicks(Part<FindBar>(Form)->findEdit, "endif");
        QTest::keyClick(Part<FindBar>(Form)->findEdit, Qt::Key_Return);
        QCOMPARE(CursorLine(Form), Places[0]);
        QCOMPARE(Form.OutputDisplay->textCursor().selectedText(), QStringLiteral("ENDIF"));
        // Return already found Places[0], so the walk starts at 1. It ends on the last place,
        // which the step round from the top below depends on.
        for (std::size_t k = 1; k < Places.size(); ++k) {
            QTest::keySequence(&Form, QKeySequence::FindNext);
            QCOMPARE(CursorLine(Form), Places[k]);
        }
        QTest::keySequence(&Form, QKeySequence::FindNext);
        QCOMPARE(CursorLine(Form), Places[0]);
        QCOMPARE(Part<FindBar>(Form)->lblFindResult->text(), QStringLiteral("Found from the top"));
        // The cursor is on the first place here, so going back one has to come round to the last.
        QTest::keySequence(&Form, QKeySequence::FindPrevious);
        QCOMPARE(CursorLine(Form), Places.back());

        // Text that is nowhere leaves the cursor where it was.
        Part<FindBar>(Form)->findEdit->setText("NOWHERE");
        // Called directly for its return value. The cursor still stands on the last place from the
        // step before, and that is what "left where it was" is measured against.
        QVERIFY(!Part<FindBar>(Form)->FindNext());
        QCOMPARE(CursorLine(Form), Places.back());
        QCOMPARE(Part<FindBar>(Form)->lblFindResult->text(), QStringLiteral("Not found"));
        QVERIFY(Form.Status().Message.contains("not found"));
        QTest::keyClick(Part<FindBar>(Form)->findEdit, Qt::Key_Escape);
        QVERIFY(!Part<FindBar>(Form)->isVisible());
    }

    // Go to a label of a tidied listing or an offset of a raw one.
    void goToLabelOrOffset() {
        const VOByteArray Bytes = ObjectFile(BaseVariant);
        const QString Path = PlaceFile(Dir, "goto/O.GAME", Bytes);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        DropFiles(&Form, {Path});
        const Listing Tidied = Form.DisplayLines();
        const std::vector<int> Labels = LinesHolding(Tidied, "LABEL Label");
        QVERIFY(!Labels.empty());
        // The last label is the one furthest down, so a cursor that never left the top is not
        // mistaken for a jump.
        const std::string LabelLine = Tidied[static_cast<std::size_t>(Labels.back())];
        // The search for "Label" passes over the keyword because case counts: in "LABEL Label0111"
        // it finds position 6, which leaves "Label0111" as the answer to give.
        const QString Name = QString::fromStdString(LabelLine.substr(LabelLine.find("Label")));

        // The answer has to be in place before the key is sent, as the question is put and
        // answered while the key is handled; GoToRuns then shows it was put just once.
        Driven.Script->GoToAnswer = Name;
        QTest::keySequence(&Form, QKeySequence(Qt::CTRL | Qt::Key_L));
        QCOMPARE(Driven.Script->GoToRuns, 1);
        QCOMPARE(CursorLine(Form), Labels.back());

        // Clearing the box first makes the second drop of the same file give a raw listing, whose
        // statements start with their offsets.
        Form.cbTidyCode->setChecked(false);
        DropFiles(&Form, {Path});
        const Listing Raw = Form.DisplayLines();
        // Not every line need carry an offset, so the search runs from the middle down to the
        // first one that does. The check after the loop stops the test before Raw is indexed past
        // its end.
        std::size_t Middle = Raw.size() / 2;
        while (Middle < Raw.size() && !StatementOffset(Raw[Middle]))
            ++Middle;
        QVERIFY(Middle < Raw.size());
        const std::string Statement = Raw[Middle];
        // The offset is the text before the colon with "0x" put in front: a line such as "0100:
        // END" would give "0x0100".
        Driven.Script->GoToAnswer =
            "0x" + QString::fromStdString(Statement.substr(0, Statement.find(':')));
        Act(Form, "actGoTo")->trigger();
        QCOMPARE(CursorLine(Form), static_cast<int>(Middle));

        // A name that isn't in the listing must leave the cursor on the line of the jump before
        // and say so in the status bar.
        Driven.Script->GoToAnswer = "Label99999";
        Act(Form, "actGoTo")->trigger();
        QCOMPARE(CursorLine(Form), static_cast<int>(Middle));
        QVERIFY2(Form.Status().Message.contains("No label or statement"),
                 qPrintable(Form.Status().Message));
    }

    // The line numbers stand in a margin left of the text, as wide as the
    // last number needs.
    void lineNumbersInAMargin() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        ListingEditor* Editor = Form.OutputDisplay;
        const QFontMetrics Metrics(Editor->font());
        // Nine lines need one digit, which makes this the narrowest margin to compare the wider
        // one with.
        Form.SetDisplayLines(Listing(9, "x"));
        QVERIFY(Editor->LineNumberArea()->isVisible());
        const int One = Editor->LineNumberAreaWidth();
        QVERIFY(One >= Metrics.horizontalAdvance("9"));
        // The text area has to begin exactly where the margin ends, so that the numbers never
        // cover the text.
        QCOMPARE(Editor->viewport()->geometry().left(), Editor->contentsRect().left() + One);
        Form.SetDisplayLines(Listing(12000, "x"));
        // 12000 has five digits, so the margin must grow by at least the width of four more.
        QVERIFY(Editor->LineNumberAreaWidth() >= One + 4 * Metrics.horizontalAdvance("9"));
        // The widget may take on its new width only after events are handled, hence the polling.
        QTRY_COMPARE(Editor->LineNumberArea()->width(), Editor->LineNumberAreaWidth());
        QCOMPARE(Editor->viewport()->geometry().left(),
                 Editor->contentsRect().left() + Editor->LineNumberAreaWidth());
    }

    // The status bar names the file once (in the message of its load), and
    // tells its kind, variant and lines, and "Tidy Code" only for an object
    // file, the one kind it means anything for: for the others the box is
    // off limits and its tick waits for the next object file.
    void statusBarTellsWhatApplies() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QCOMPARE(Form.Status().Tidy, QString());
        QVERIFY(Form.cbTidyCode->isEnabled());

        // The rows pair a name and its bytes with what the status bar must say. T.GAME and eT.GAME
        // get their bytes from the same call, so only the name tells their variants apart. The
        // listing comes last because the edit after the loop works on its two lines.
        const struct {
            const char* Name;
            VOByteArray Bytes;
            const char* Kind;
            const char* Variant;
            bool Tidies;
        } Files[] = {
            {"T.GAME", SampleTokenFile(), "token file", "base variant", false},
            {"eT.GAME", SampleTokenFile(), "token file", "e variant", false},
            {"O.GAME", ObjectFile(BaseVariant), "object file", "base variant", true},
            {"eO.GAME", ObjectFile(EVariant), "object file", "e variant", true},
            {"GAME.txt", TextBytes("NAME A\nNAME B\n"), "listing", "", false},
        };
        for (const auto& File : Files) {
            const QString Path = PlaceFile(Dir, QStringLiteral("status/") + File.Name, File.Bytes);
            DropFiles(&Form, {Path});
            const StatusView Shown = Form.Status();
            // The fields are joined so that one count covers them together; the path must turn up
            // once in the whole, not once in each field. The '|' keeps the end of one field from
            // running into the next.
            const QString Whole = QStringList{Shown.Message, Shown.Kind, Shown.Variant,
                                              Shown.Lines,   Shown.Tidy, Shown.Place}
                                      .join('|');
            QCOMPARE(Whole.count(Path), 1);
            QVERIFY(!Form.windowTitle().contains(Path));
            QVERIFY(Form.windowTitle().startsWith(QString::fromUtf8(File.Name)));
            QCOMPARE(Shown.Kind, QString::fromUtf8(File.Kind));
            QCOMPARE(Shown.Variant, QString::fromUtf8(File.Variant));
            QCOMPARE(Shown.Lines, QStringLiteral("%1 lines").arg(Form.DisplayLines().size()));
            QCOMPARE(Shown.Tidy, File.Tidies ? QStringLiteral("Tidy on") : QString());
            QCOMPARE(Form.cbTidyCode->isEnabled(), File.Tidies);
            QCOMPARE(Act(Form, "actTidyCode")->isEnabled(), File.Tidies);
        }
        // Return adds a line to the two of GAME.txt, which shows that the count follows edits. It
        // also leaves the text changed, so the drop below needs an answer about unsaved work.
        QTest::keyClick(Form.OutputDisplay, Qt::Key_Return);
        QCOMPARE(Form.Status().Lines, QStringLiteral("3 lines"));

        // Cleared for an object file, the tick stays cleared through a token
        // file and decides how the next object file is decoded.
        Driven.Script->UnsavedAnswer = UnsavedChoice::Discard;
        DropFiles(&Form, {Dir.filePath("status/O.GAME")});
        // With an object file loaded, a click on the box asks whether to decode it again, so the
        // answer is set first. The decoding is then waited for before the status is read.
        Driven.Script->DecodeAgainAnswer = true;
        QTest::mouseClick(Form.cbTidyCode, Qt::LeftButton);
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Form.Status().Tidy, QStringLiteral("Tidy off"));
        DropFiles(&Form, {Dir.filePath("status/T.GAME")});
        QVERIFY(!Form.cbTidyCode->isEnabled());
        QVERIFY(!Form.cbTidyCode->isChecked());
        DropFiles(&Form, {Dir.filePath("status/eO.GAME")});
        QCOMPARE(Form.Status().Tidy, QStringLiteral("Tidy off"));
        // The status text alone could be wrong, so the lines are also compared with a direct
        // decoding of the same bytes with tidying off.
        QVERIFY(Form.DisplayLines() ==
                DecodeObject(ObjectFile(EVariant), Variant::E, {.Tidy = false}).Lines);
    }

    // Recent files and the open dialog's folder outlive the window.
    void recentFilesAndTheLastFolderAreRemembered() {
        const QString First = PlaceFile(Dir, "recent/a/T.FIRST", SampleTokenFile());
        const QString Second = PlaceFile(Dir, "recent/b/O.SECOND", ObjectFile(BaseVariant));
        const QString Settings = Dir.filePath("recent/settings.ini");
        {
            // The inner block destroys the first window before the second one opens the same
            // settings file, so what the second knows can only have come from there.
            DrivenForm Driven(Settings);
            DropFiles(Driven.Form.get(), {First});
            DropFiles(Driven.Form.get(), {Second});
            // Dropping First again must move it to the top without listing it twice: First,
            // Second, First becomes First, Second.
            DropFiles(Driven.Form.get(), {First});
        }
        DrivenForm Driven(Settings);
        TVOMainForm& Form = *Driven.Form;
        QTest::mouseClick(Form.btnLoadFile, Qt::LeftButton);
        // The dialog must open once, in the folder of the file dropped last, which is First's and
        // not Second's.
        QCOMPARE(Driven.Script->OpenFolders, QStringList{QFileInfo(First).absolutePath()});

        QMenu* Menu = Part<QMenu>(Form, "menuRecentFiles");
        // The signal is sent by hand so that the menu's entries are brought up to date without
        // popping it up on the screen.
        QMetaObject::invokeMethod(Menu, "aboutToShow");
        QStringList Shown;
        for (const QAction* Action : Menu->actions())
            Shown.append(Action->text());
        QCOMPARE(Shown, (QStringList{First, Second}));
        // Entry 1 is Second, the older of the two; the comparison above guarantees that it exists.
        Menu->actions().at(1)->trigger();
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Form.LoadedFileName, Second);
        QCOMPARE(Driven.Errors, QStringList());
    }

    // The window's size, its docks (the image's files among them) and
    // whether the outline shows every character outlive the window.
    void windowLayoutIsRemembered() {
        const QString Settings = Dir.filePath("layout/settings.ini");
        const QString Image =
            PlaceFile(Dir, "layout/GAMES.ssd",
                      tools::MakeDiscImage({{'$', "T.ONE", 0, 0, SampleTokenFile()}}, {}));
        const QSize Size(700, 500);
        {
            DrivenForm Driven(Settings);
            TVOMainForm& Form = *Driven.Form;
            Form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&Form));
            Form.resize(Size);
            // The window system may apply a new size later, so the test waits for it; going on
            // sooner could store the old size.
            QTRY_COMPARE(Form.size(), Size);
            DropFiles(&Form, {Image});
            QVERIFY(Part<QDockWidget>(Form, "ImageDock")->isVisible());
            // The dock came up with the image, so triggering the action now hides it. That choice
            // is what the second window must keep to.
            Act(Form, "actShowImageFiles")->trigger();
            QVERIFY(!Part<QDockWidget>(Form, "ImageDock")->isVisible());
            Part<QDockWidget>(Form, "OutlineDock")->close();
            Act(Form, "actShowAllCharacters")->trigger();
            // close() returns false if the window refuses, so this makes sure that it really
            // closed before its settings are read again.
            QVERIFY(Form.close());
        }
        DrivenForm Driven(Settings);
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QTRY_COMPARE(Form.size(), Size);
        QVERIFY(!Part<QDockWidget>(Form, "OutlineDock")->isVisible());
        // The messages dock was never touched, so it must still show; this tells a restored layout
        // from one where the docks are simply all hidden.
        QVERIFY(Part<QDockWidget>(Form, "MessagesDock")->isVisible());
        QVERIFY(Act(Form, "actShowAllCharacters")->isChecked());
        // Opening an image brought the dock up in the first window. Here it must stay hidden, as
        // it was left, until the action asks for it.
        DropFiles(&Form, {Image});
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(!Part<QDockWidget>(Form, "ImageDock")->isVisible());
        Act(Form, "actShowImageFiles")->trigger();
        QVERIFY(Part<QDockWidget>(Form, "ImageDock")->isVisible());
    }

    // At the size the window opens at, with a disc image open, the listing
    // has two thirds of the width; the outline lists only the characters
    // that have a handler until its menu asks for all of them.
    void theListingHasTheRoom() {
        const QString Image =
            PlaceFile(Dir, "room/GAMES.ssd",
                      tools::MakeDiscImage(
                          {{'$', "O.GAME", 0x5AC0, 0x5AC0, tools::MakeSampleGame(BaseVariant)},
                           {'$', "T.GAME", 0, 0, SampleTokenFile()}},
                          {}));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.resize(1120, 780);
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        // The part after the colon names the file within the image, so this loads O.GAME and has
        // the image's dock showing beside it.
        Form.RunCommand([&] { Form.OpenPath(Image + ":O.GAME"); });
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(Part<QDockWidget>(Form, "ImageDock")->isVisible());
        // Multiplying both sides avoids rounding: at a width of 1120 the listing needs 747 pixels,
        // as 747 * 3 = 2241 reaches 2240 and 746 * 3 = 2238 does not.
        QTRY_VERIFY2(Form.OutputDisplay->width() * 3 >= Form.width() * 2,
                     qPrintable(QString::number(Form.OutputDisplay->width())));

        const std::vector<OutlineEntry> Outline = ReadOutline(HeldLines(Form.DisplayLines()));
        const auto WithHandlers =
            std::count_if(Outline.begin(), Outline.end(),
                          [](const OutlineEntry& Entry) { return !Entry.Handlers.empty(); });
        // Some characters must have handlers and some must not. Otherwise the short and the full
        // outline would be the same length and the two counts below would prove nothing.
        QVERIFY(WithHandlers > 0 && WithHandlers < static_cast<long>(Outline.size()));
        OutlinePane* Pane = Part<OutlinePane>(Form);
        QCOMPARE(Pane->topLevelItemCount(), static_cast<int>(WithHandlers));
        QVERIFY(Pane->actions().contains(Act(Form, "actShowAllCharacters")));
        Act(Form, "actShowAllCharacters")->trigger();
        QCOMPARE(Pane->topLevelItemCount(), static_cast<int>(Outline.size()));
    }

    // The filters offer kit files, listings and disc images, each alone
    // and all together, and all files.
    void openDialogFilters() {
        const QStringList Filters = OpenDialogFilters();
        // Takes the patterns from between the brackets, splits them at spaces and tries each as a
        // wildcard. The expression made from a wildcard is anchored, so the whole name must match,
        // and case counts: that is how t.GAME can be refused where T.GAME is taken.
        const auto Matches = [](const QString& Filter, const QString& Name) {
            const QString Patterns = Filter.section('(', 1).chopped(1);
            for (const QString& Pattern : Patterns.split(' ', Qt::SkipEmptyParts))
                if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(Pattern))
                        .match(Name)
                        .hasMatch())
                    return true;
            return false;
        };
        const struct {
            const char* Filter;
            QStringList Names;
            QStringList Others;
        } Expected[] = {
            {"Kit files, listings and disc images",
             {"T.GAME", "eO.GAME", "T.GAME.txt", "GAMES.ssd", "B.DSD"},
             {"README.md"}},
            {"Kit files", {"T.GAME", "eT.GAME", "O.GAME", "eO.GAME"}, {"GAMES.ssd", "t.GAME"}},
            {"Listings", {"T.GAME.txt", "NOTES.TXT"}, {"T.GAME"}},
            {"Disc images", {"GAMES.ssd", "GAMES.dsd", "OLD.SSD"}, {"T.GAME"}},
            {"All files", {"README.md", "T.GAME"}, {}},
        };
        // Checked before the loop, which indexes both lists with the same i.
        QCOMPARE(Filters.size(), static_cast<qsizetype>(std::size(Expected)));
        for (std::size_t i = 0; i < std::size(Expected); ++i) {
            const QString& Filter = Filters[static_cast<qsizetype>(i)];
            // The " (" after the name keeps "Kit files" from being satisfied by the longer "Kit
            // files, listings and disc images".
            QVERIFY2(Filter.startsWith(QString::fromUtf8(Expected[i].Filter) + " ("),
                     qPrintable(Filter));
            for (const QString& Name : Expected[i].Names)
                QVERIFY2(Matches(Filter, Name), qPrintable(Filter + ": " + Name));
            for (const QString& Name : Expected[i].Others)
                QVERIFY2(!Matches(Filter, Name), qPrintable(Filter + ": " + Name));
        }
    }

    // Every flag name takes the flag format, keywords among them; every
    // format reads on the palette's background, light or dark, and the
    // colours follow a change of palette.
    void coloursReadOnLightAndDarkPalettes() {
        ListingEditor Editor;
        Editor.setPalette(LightPalette());
        QTextDocument& Document = *Editor.document();
        ListingHighlighter& H = *Editor.Highlighter();
        QStringList Lines = GameFlagNames();
        // These four lines follow the flag names, so line Flags starts with a keyword, Flags + 1
        // holds a label, Flags + 2 is a separator and Flags + 3 starts with an offset.
        Lines.append({"IF KEY GOTO 0x0111", "LABEL Label0111", QString(40, '-'), "0100: END"});
        Editor.setPlainText(Lines.join('\n'));
        const int Flags = static_cast<int>(GameFlagNames().size());
        // Each name stands on a line of its own, so the line number is also its index in the list,
        // and position 0 is its first letter.
        for (int Line = 0; Line < Flags; ++Line)
            QVERIFY2(FormatAt(Document, Line, 0) == H.FlagFormat, qPrintable(Lines[Line]));
        // If the two formats were equal, the loop above could not tell a flag from a keyword.
        QVERIFY(H.FlagFormat != H.KeywordFormat);
        QCOMPARE(FormatAt(Document, Flags, 0), H.KeywordFormat);

        // The editor already has the light palette, so the second round is the real change: H's
        // formats must have been replaced and the text coloured again by the time they are read.
        for (const QPalette& Palette : {LightPalette(), DarkPalette()}) {
            Editor.setPalette(Palette);
            const QColor Base = Palette.color(QPalette::Base);
            const QTextCharFormat* Formats[] = {&H.KeywordFormat, &H.FlagFormat, &H.LabelFormat,
                                                &H.OffsetFormat, &H.SeparatorFormat};
            for (const QTextCharFormat* Format : Formats) {
                const QColor Colour = Format->foreground().color();
                QVERIFY2(ContrastRatio(Colour, Base) >= 4.5,
                         qPrintable(Colour.name() + " on " + Base.name()));
            }
            // What is shown carries the formats of this palette.
            QCOMPARE(FormatAt(Document, Flags, 0), H.KeywordFormat);
            // "LABEL " takes up positions 0 to 5, so position 6 is the first letter of the label's
            // name.
            QCOMPARE(FormatAt(Document, Flags + 1, 6), H.LabelFormat);
            QCOMPARE(FormatAt(Document, Flags + 2, 0), H.SeparatorFormat);
            QCOMPARE(FormatAt(Document, Flags + 3, 0), H.OffsetFormat);
        }
        // These check the measure itself at both ends: black on white comes out above 20.9, and a
        // colour on itself gives exactly 1.
        QVERIFY(ContrastRatio(Qt::black, Qt::white) > 20.9);
        QCOMPARE(ContrastRatio(Qt::red, Qt::red), 1.0);
    }
};

// Supplies main() with an application object for the widgets. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(NavigationTest)
#include "Navigation_test.moc"
