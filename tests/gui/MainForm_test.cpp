// The main window driven as a user would: drops, clicks, dialogs answered or
// cancelled by a script, files checked on disk.
#include "GuiTestSupport.h"

#include "app/ListingHighlighter.h"
#include "app/ListingText.h"
#include "app/MessageLog.h"
#include "app/StatusField.h"
#include "convert/Convert.h"
#include "objects/Decompile.h"
#include "tokens/TokenFile.h"
#include "tools/DamagedObject.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vo;
using namespace vo::app;
using namespace vo::app::test;

// Drives a main window through drops, clicks and keys, and compares what it shows, keeps and
// writes with what the library functions give for the same bytes. A window test builds a
// DrivenForm: its Script holds the answers to the dialogs and records what they were asked, and
// its Errors collects the errors reported. An answer has to be set before the click that needs it,
// because the dialog runs within that click. Fixture files share one temporary folder, so tests
// keep apart by subfolder or file name. The highlighter tests near the end need no window, only a
// bare editor and its document.
Q_DECLARE_METATYPE(vo::VOByteArray)

namespace {

const QString StartLabel = QStringLiteral("Drag a 'T' or 'O' file here to load");

// What the display shows for a file of this name, by the library.
Listing ExpectedListing(const QString& Name, const VOByteArray& Bytes, bool Tidy) {
    // Name must be the bare file name: a path such as O.DIR/T.GAME would match the wrong branch.
    // The match is at the very start and minds case, so eT.GAME does not match "T." and needs its
    // own test.
    if (Name.startsWith("T.") || Name.startsWith("eT."))
        return Detokenise(Bytes);
    // Tidy matters for object files only; a token file has one listing whatever the box says.
    if (Name.startsWith("O."))
        return Decompile(Bytes, BaseVariant, Tidy);
    if (Name.startsWith("eO."))
        return Decompile(Bytes, EVariant, Tidy);
    // A name with none of the four prefixes is expected to give no lines.
    return {};
}

// The format the highlighter gave the character at Position of line Block.
QTextCharFormat FormatAt(const QTextDocument& Document, int Block, int Position) {
    // Block and Position count from 0, and the block must exist, since its layout is used without
    // a check. A syntax highlighter keeps its formats in the block's layout, not in the text's own
    // character formats, so this is the place to read them.
    const QTextBlock B = Document.findBlockByNumber(Block);
    // A range takes in its start but not its end: start 6 with length 2 covers positions 6 and 7.
    for (const QTextLayout::FormatRange& Range : B.layout()->formats())
        if (Position >= Range.start && Position < Range.start + Range.length)
            return Range.format;
    // A character outside the highlighter's ranges gets the default format, which the tests
    // compare with as None.
    return QTextCharFormat();
}

// One character of a document and the format it should have. Format is a reference, so the
// highlighter or local format it names has to outlive the array.
struct Expectation {
    int Block;
    int Position;
    const QTextCharFormat& Format;
};

// Checks the expectations in order. QVERIFY2 returns from this function only: the first mismatch
// marks the test as failed and skips the remaining expectations, but the calling test runs on.
void CheckFormats(const QTextDocument& Document, std::span<const Expectation> Expectations) {
    for (const Expectation& E : Expectations)
        QVERIFY2(FormatAt(Document, E.Block, E.Position) == E.Format,
                 qPrintable(QString("line %1, column %2").arg(E.Block).arg(E.Position)));
}

} // namespace

// Files placed in Dir stay there until the test object goes, so a later test sees what an earlier
// one left. Tests that compare a whole folder's contents therefore use a subfolder of their own.
class MainFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    // RelativePath may name subfolders, as in p/T.GAME. The path returned is the one the tests
    // drop and then compare with LoadedFileName.
    QString Place(const QString& RelativePath, const VOByteArray& Bytes) {
        return PlaceFile(Dir, RelativePath, Bytes);
    }

    // Loads a file through a drop on the window and checks it went in.
    void Load(DrivenForm& Driven, const QString& Path) {
        // Errors is compared whole, so an error reported earlier in the same test fails here too.
        // A failed check leaves only this helper; the calling test goes on with whatever is
        // loaded.
        DropFiles(Driven.Form.get(), {Path});
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Driven.Form->LoadedFileName, Path);
    }

  private slots:
    void startsEmptyWithTheDesignLayout() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        QCOMPARE(Form.windowTitle(), QStringLiteral("Vardek Olmarine File Decoder V1.00"));
        // The expected size is worked out from the screen the window is on, so the check does not
        // depend on the display the tests run with.
        QCOMPARE(Form.size(), DefaultWindowSize(Form.screen()->availableGeometry().size()));
        QVERIFY(Form.LoadedData.empty());
        QVERIFY(Form.LoadedFileName.isEmpty());
        QVERIFY(Form.OutputDisplay->toPlainText().isEmpty());
        QCOMPARE(Form.lblFileName->text(), StartLabel);
        QVERIFY(Form.cbTidyCode->isChecked());
        QVERIFY(Form.acceptDrops());

        // A control of the design: its object name, text and tool tip, and its position and size
        // in pixels within TopPanel.
        struct Control {
            const char* Name;
            const char* Text;
            const char* Hint;
            QRect Placement;
        };
        const Control Controls[] = {
            {"btnConvert",
             "Convert O file",
             "Converts a loaded 'O.' file to 'eO.' file and vice versa.",
             {0, 0, 104, 25}},
            {"btnSaveAsText",
             "Save Text File",
             "Saves the output as a text file",
             {0, 24, 104, 25}},
            {"btnLoadFile", "Load File", "Loads either a 'O' or 'T' file", {104, 0, 112, 25}},
            {"btnSaveAsToken",
             "Save Token File",
             "Saves the output as a 'T' file",
             {104, 24, 112, 25}},
            {"cbTidyCode",
             "Tidy Code",
             "Tidy up the code or leave as direct decompile",
             {220, 4, 80, 18}},
        };
        // Where the design puts them, as large as designed or as their text
        // needs, whichever is larger (the design's 80 pixels clip "Tidy
        // Code" in most styles).
        for (const Control& C : Controls) {
            // Looking for a QAbstractButton finds the push buttons and the check box alike. The
            // null check has to come first, because the lines after it use the pointer.
            auto* Button = Form.TopPanel->findChild<QAbstractButton*>(C.Name);
            QVERIFY2(Button != nullptr, C.Name);
            QCOMPARE(Button->text(), QString::fromUtf8(C.Text));
            QCOMPARE(Button->toolTip(), QString::fromUtf8(C.Hint));
            QCOMPARE(Button->pos(), C.Placement.topLeft());
            // expandedTo takes the larger width and the larger height separately: a designed 80 by
            // 18 with a size hint of 95 by 16 gives 95 by 18.
            QCOMPARE(Button->size(), C.Placement.size().expandedTo(Button->sizeHint()));
        }
        QCOMPARE(Form.lblFileName->parentWidget(), Form.TopPanel);
        QCOMPARE(Form.lblFileName->pos(), QPoint(220, 26));
        QCOMPARE(Form.lblFileName->height(), std::max(16, Form.lblFileName->sizeHint().height()));
        QVERIFY(Form.lblFileName->width() >= 192);
        QVERIFY(Form.lblFileName->toolTip().isEmpty());

        QCOMPARE(Form.OutputDisplay->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(Form.OutputDisplay->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(Form.OutputDisplay->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        const QFontMetrics Metrics(Form.OutputDisplay->font());
        // A narrow and a wide letter with the same advance show that the font in use has a fixed
        // pitch, which keeps the columns of a listing in line.
        QCOMPARE(Metrics.horizontalAdvance('i'), Metrics.horizontalAdvance('W'));
        // The display takes text before anything is loaded, so a listing can be typed from nothing
        // and saved.
        QVERIFY(!Form.OutputDisplay->isReadOnly());
    }

    // The window opens large enough to read a listing beside its outline
    // where the screen has room, and never larger than the screen.
    void opensAtAUsefulSize() {
        // DefaultWindowSize works from the size it is given, so screens the test machine does not
        // have can be tried. The smallest, 1280 by 800, leaves 280 by 100 pixels over the least
        // size accepted.
        for (const QSize Screen : {QSize(1920, 1080), QSize(1600, 1000), QSize(1280, 800)}) {
            const QSize Size = DefaultWindowSize(Screen);
            QVERIFY2(Size.width() >= 1000 && Size.height() >= 700,
                     qPrintable(QString("%1x%2").arg(Size.width()).arg(Size.height())));
        }
        // These screens are 600 high and cannot hold the 700 rows asked for above, so only the
        // upper limit is checked.
        for (const QSize Screen : {QSize(1024, 600), QSize(800, 600)}) {
            const QSize Size = DefaultWindowSize(Screen);
            QVERIFY(Size.width() <= Screen.width() && Size.height() <= Screen.height());
        }
    }

    // The panel stays on top of the window's middle, 50 high; the display
    // takes the rest of the middle (the image list, the progress and the
    // find bar are hidden until wanted); the menu bar above, the status
    // bar at the bottom.
    void panelStaysOnTopWhenResized() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QWidget* Middle = Form.centralWidget();
        for (const QSize Size : {QSize(1000, 700), QSize(1200, 800), QSize(800, 560)}) {
            Form.resize(Size);
            // A resize may reach the window later, and the layout follows it, so the size and then
            // the display's rectangle are waited for. Once both fit, the panel and the bars can be
            // compared at once.
            QTRY_COMPARE(Form.size(), Size);
            // mapTo puts the display's corner into the coordinates of the central widget, whatever
            // widgets lie between them. In a middle 600 high the display has to start at row 50
            // and be 550 high.
            QTRY_COMPARE(
                QRect(Form.OutputDisplay->mapTo(Middle, QPoint(0, 0)), Form.OutputDisplay->size()),
                QRect(0, 50, Middle->width(), Middle->height() - 50));
            QCOMPARE(Form.TopPanel->geometry(), QRect(0, 0, Middle->width(), 50));
            QVERIFY(Form.menuBar()->geometry().bottom() < Middle->geometry().top());
            // bottom() of a QRect is the last row inside it, not the one after: in a window 700
            // high the status bar ends at row 699.
            QCOMPARE(Part<QStatusBar>(Form)->geometry().bottom(), Size.height() - 1);
        }
    }

    // In the Fusion style and with the larger fonts other desktop themes
    // use, every control of the panel shows its whole text, none covers
    // another, and the status bar's fields show theirs beside the message.
    void nothingIsClippedWithLargerFonts_data() {
        QTest::addColumn<int>("PointSize");
        // 0 is not a size but means that the font is left as it is; setPointSize takes only sizes
        // above zero.
        QTest::newRow("style's own font") << 0;
        QTest::newRow("12 point") << 12;
        QTest::newRow("16 point") << 16;
    }

    void nothingIsClippedWithLargerFonts() {
        QFETCH(int, PointSize);
        // The font belongs to the whole application and would outlast this test's window, so it is
        // kept here and put back at the end.
        const QFont Before = QApplication::font();
        QApplication::setStyle(QStringLiteral("fusion"));
        if (PointSize > 0) {
            QFont Larger = Before;
            Larger.setPointSize(PointSize);
            QApplication::setFont(Larger);
        }
        const QString Path = Place("clip/eO.GAME", ObjectFile(EVariant));
        {
            // The inner block destroys the window before the old font returns, so the change of
            // font never reaches the window under test.
            DrivenForm Driven;
            TVOMainForm& Form = *Driven.Form;
            Form.resize(1000, 700);
            Form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&Form));
            Load(Driven, Path);
            // Holds the controls already checked, so a pair is compared only once: the second with
            // the first, the third with the first and second, and so on.
            QList<QWidget*> Controls;
            // Only direct children of the panel count. A widget inside a control always lies over
            // its parent and would be taken for an overlap.
            for (QWidget* Control :
                 Form.TopPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                QVERIFY2(Control->width() >= Control->sizeHint().width() &&
                             Control->height() >= Control->sizeHint().height(),
                         qPrintable(Control->objectName()));
                QVERIFY2(Form.TopPanel->rect().contains(Control->geometry()),
                         qPrintable(Control->objectName()));
                // One rectangle is shrunk by a pixel on each side, so controls may share an edge.
                // The design needs that: btnConvert covers rows 0 to 24 and btnSaveAsText starts
                // at row 24, which becomes 25 when shrunk and no longer meets it.
                for (QWidget* Other : Controls)
                    QVERIFY2(
                        !Control->geometry().adjusted(1, 1, -1, -1).intersects(Other->geometry()),
                        qPrintable(Control->objectName() + " covers " + Other->objectName()));
                Controls.append(Control);
            }
            for (QLabel* Field :
                 {Part<QLabel>(Form, "StatusKind"), Part<QLabel>(Form, "StatusVariant"),
                  Part<QLabel>(Form, "StatusLines"), Part<QLabel>(Form, "StatusTidy"),
                  Part<QLabel>(Form, "StatusPlace")}) {
                // The load has just changed the fields' texts, and the status bar may give them
                // their new widths only when the event loop runs, so this is waited for.
                QTRY_VERIFY2(Field->width() >= Field->sizeHint().width(),
                             qPrintable(Field->objectName()));
                QVERIFY2(
                    !Field->geometry().intersects(Part<QLabel>(Form, "StatusMessage")->geometry()),
                    qPrintable(Field->objectName()));
            }
        }
        QApplication::setFont(Before);
    }

    // The design's order first; what the window added comes after it.
    void tabGoesFromTheDisplayThroughThePanel() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        const QList<QWidget*> Expected{Form.OutputDisplay, Form.btnConvert, Form.btnSaveAsText,
                                       Form.btnLoadFile,   Form.cbTidyCode, Form.btnSaveAsToken};
        QList<QWidget*> Order;
        QWidget* W = Form.OutputDisplay;
        // The focus chain is a ring through the widgets of the window, so the walk ends when it is
        // back at the display. The check comes after the step because the walk also starts there.
        do {
            // TabFocus is one bit of the policy, and StrongFocus includes it. Widgets reached by
            // click only, or not at all, are in the chain too but are no stop for the Tab key.
            if (W->focusPolicy() & Qt::TabFocus)
                Order.append(W);
            W = W->nextInFocusChain();
        } while (W != Form.OutputDisplay);
        QCOMPARE(Order.mid(0, Expected.size()), Expected);
        // By default a plain text editor takes Tab as a character to insert, and the key would
        // then never leave the display for the panel.
        QVERIFY(Form.OutputDisplay->tabChangesFocus());
    }

    void dropLoadsByTheFileNamePrefix_data() {
        QTest::addColumn<QString>("RelativePath");
        QTest::addColumn<VOByteArray>("Bytes");
        QTest::newRow("token") << "T.GAME" << SampleTokenFile();
        QTest::newRow("e token") << "eT.GAME" << SampleTokenFile();
        QTest::newRow("object") << "O.GAME" << ObjectFile(BaseVariant);
        QTest::newRow("e object") << "eO.GAME" << ObjectFile(EVariant);
        // The folder begins with "O." and the file with "T.", so this row passes only if the kind
        // is taken from the last part of the path.
        QTest::newRow("prefix only in folder") << "O.DIR/T.GAME" << SampleTokenFile();
        // An empty file is no error: it loads, gives its name to the label and replaces the old
        // text like any other.
        QTest::newRow("empty object") << "O.X" << VOByteArray{};
        QTest::newRow("empty token") << "T.X" << VOByteArray{};
    }

    void dropLoadsByTheFileNamePrefix() {
        QFETCH(QString, RelativePath);
        QFETCH(VOByteArray, Bytes);
        const QString Path = Place(RelativePath, Bytes);
        const QString Name = QFileInfo(Path).fileName();
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        // Old text in the display shows that a load replaces it. Without it, a file whose listing
        // is empty would pass even if the load never touched the display.
        Form.OutputDisplay->setPlainText("left over");

        Load(Driven, Path);
        QVERIFY(Form.LoadedData == Bytes);
        QCOMPARE(Form.lblFileName->text(), "Current file: " + Name);
        // The listing is expected tidied because a new window starts with "Tidy Code" ticked.
        // Lines and text are compared separately, so a fault in reading the display back cannot
        // hide one in what it shows.
        QVERIFY(Form.DisplayLines() == ExpectedListing(Name, Bytes, true));
        QCOMPARE(Form.OutputDisplay->toPlainText(),
                 ListingToText(ExpectedListing(Name, Bytes, true)));
    }

    void eObjectIsDecompiledAsTheEVariant() {
        const VOByteArray Bytes = ObjectFile(EVariant);
        const Listing AsE = Decompile(Bytes, EVariant, true);
        QVERIFY2(AsE != Decompile(Bytes, BaseVariant, true),
                 "the fixture must read differently in the two variants");
        DrivenForm Driven;
        // The prefix is all that tells the variant here: the same bytes under an "O." name would
        // be read as the base variant.
        Load(Driven, Place("eO.VARIANT", Bytes));
        QVERIFY(Driven.Form->DisplayLines() == AsE);
    }

    void onlyTheFirstOfSeveralDroppedFilesLoads() {
        const QString First = Place("many/T.FIRST", SampleTokenFile());
        const QString Second = Place("many/O.SECOND", ObjectFile(BaseVariant));
        // The third file is empty on purpose: if the last of the dropped files won, LoadedData
        // would be empty and the comparison with the sample would fail.
        const QString Third = Place("many/T.THIRD", {});
        DrivenForm Driven;
        DropFiles(Driven.Form.get(), {First, Second, Third});
        QCOMPARE(Driven.Form->LoadedFileName, First);
        QVERIFY(Driven.Form->LoadedData == SampleTokenFile());
        QCOMPARE(Driven.Form->lblFileName->text(), QStringLiteral("Current file: T.FIRST"));
    }

    void filesDroppedOnTheDisplayLoadButTextIsInserted() {
        const QString Path = Place("display/T.GAME", SampleTokenFile());
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        // A text editor gets its drops at the viewport, not at the window, so this goes another
        // way than the other drops. The display has to let files through to the loader and still
        // handle text itself.
        DropFiles(Form.OutputDisplay->viewport(), {Path});
        QCOMPARE(Form.LoadedFileName, Path);
        QVERIFY(Form.DisplayLines() == Detokenise(SampleTokenFile()));

        // The display is emptied first, so the dropped text has to be all of its contents
        // afterwards.
        Form.OutputDisplay->clear();
        DropText(Form.OutputDisplay->viewport(), "IF KEY");
        QCOMPARE(Form.OutputDisplay->toPlainText(), QStringLiteral("IF KEY"));
        // Text dropped on the display is an edit: the file loaded before stays the current one.
        QCOMPARE(Form.LoadedFileName, Path);
    }

    void tidyBoxIsReadAtLoad() {
        const VOByteArray Bytes = ObjectFile(BaseVariant);
        const QString Path = Place("tidy/O.GAME", Bytes);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.cbTidyCode->setChecked(false);
        Load(Driven, Path);
        const Listing Raw = Decompile(Bytes, BaseVariant, false);
        QVERIFY2(Raw != Decompile(Bytes, BaseVariant, true), "the fixture must tidy differently");
        QVERIFY(Form.DisplayLines() == Raw);
        Form.cbTidyCode->setChecked(true);
        // Ticking the box with setChecked leaves the raw listing as it is. The new state takes
        // effect with the load below, which gives the tidied lines for the same file.
        QVERIFY(Form.DisplayLines() == Raw);
        Load(Driven, Path);
        QVERIFY(Form.DisplayLines() == Decompile(Bytes, BaseVariant, true));
    }

    void loadButtonRunsTheOpenDialog() {
        const QString Path = Place("button/T.GAME", SampleTokenFile());
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Driven.Script->OpenAnswer = Path;
        QTest::mouseClick(Form.btnLoadFile, Qt::LeftButton);
        // The click ends before the load does: reading and decoding go on away from the event
        // thread, so the results may be looked at only after this wait.
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Driven.Script->OpenRuns, 1);
        QCOMPARE(Form.LoadedFileName, Path);

        // An empty answer acts as a cancelled dialog. The dialog still runs, so the count goes up
        // to 2, but the file, its bytes, the label and the edited text all have to stay.
        Driven.Script->OpenAnswer.clear();
        Form.OutputDisplay->setPlainText("edited");
        QTest::mouseClick(Form.btnLoadFile, Qt::LeftButton);
        QCOMPARE(Driven.Script->OpenRuns, 2);
        QCOMPARE(Form.LoadedFileName, Path);
        QVERIFY(Form.LoadedData == SampleTokenFile());
        QCOMPARE(Form.lblFileName->text(), QStringLiteral("Current file: T.GAME"));
        QCOMPARE(Form.OutputDisplay->toPlainText(), QStringLiteral("edited"));
    }

    void standardKeysOpenAndSave() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        QCOMPARE(Act(Form, "actLoadFile")->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(Act(Form, "actSave")->shortcut(), QKeySequence(QKeySequence::Save));

        Form.show();
        // Shortcuts work only in the active window, so it is not enough here to wait until the
        // window is exposed.
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        QTest::keySequence(&Form, QKeySequence::Open);
        // No answer was given for the open dialog, so it counts as cancelled and nothing is
        // loaded; only the fact that it ran is checked.
        QCOMPARE(Driven.Script->OpenRuns, 1);
        // The save command is disabled while the display is empty, and a disabled action ignores
        // its key, so some text has to be there first.
        Form.OutputDisplay->setPlainText("text");
        QTest::keySequence(&Form, QKeySequence::Save);
        QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{1});
    }

    // Which dialog each command shows after a load; "-" for no dialog.
    void commandsProposeFolderAndName_data() {
        QTest::addColumn<QString>("RelativePath");
        QTest::addColumn<VOByteArray>("Bytes");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("ForText");
        QTest::addColumn<QString>("ForToken");
        QTest::addColumn<QString>("ForConvert");
        const VOByteArray Token = SampleTokenFile();
        const VOByteArray Object = ObjectFile(BaseVariant);
        // An empty RelativePath means that nothing is loaded; the token bytes then only fill the
        // column.
        QTest::newRow("nothing loaded, empty display") << "" << Token << ""
                                                       << "-"
                                                       << "-"
                                                       << "-";
        // An empty string is a dialog that opens with no name proposed, unlike "-", where no
        // dialog may open. With nothing loaded, only the ending .txt is left of the text file's
        // name.
        QTest::newRow("nothing loaded, typed text") << "" << Token << "Author: ME"
                                                    << ".txt"
                                                    << ""
                                                    << "-";
        QTest::newRow("token") << "p/T.GAME" << Token << "x"
                               << "T.GAME.txt"
                               << "T.GAME"
                               << "-";
        QTest::newRow("e token") << "p/eT.GAME" << Token << "x"
                                 << "eT.GAME.txt"
                                 << "eT.GAME"
                                 << "-";
        // The token name swaps the O for a T and keeps a leading e, so eO.GAME gives eT.GAME. The
        // converted name adds or drops the e, since the result is the other variant. The text name
        // appends .txt to the full file name.
        QTest::newRow("object") << "p/O.GAME" << Object << "x"
                                << "O.GAME.txt"
                                << "T.GAME"
                                << "eO.GAME";
        QTest::newRow("e object") << "p/eO.GAME" << ObjectFile(EVariant) << "x"
                                  << "eO.GAME.txt"
                                  << "eT.GAME"
                                  << "O.GAME";
        // The name says object file, but there are no bytes to convert, so "Convert O file" opens
        // no dialog; the two saves work on the text in the display and still do.
        QTest::newRow("empty object") << "p/O.X" << VOByteArray{} << "x"
                                      << "O.X.txt"
                                      << "T.X"
                                      << "-";
    }

    void commandsProposeFolderAndName() {
        QFETCH(QString, RelativePath);
        QFETCH(VOByteArray, Bytes);
        QFETCH(QString, Text);
        QFETCH(QString, ForText);
        QFETCH(QString, ForToken);
        QFETCH(QString, ForConvert);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        QString Folder;
        if (!RelativePath.isEmpty()) {
            const QString Path = Place(RelativePath, Bytes);
            Load(Driven, Path);
            // The proposed folder ends with its slash. With nothing loaded Folder stays empty, and
            // the requests must then carry an empty folder too.
            Folder = QFileInfo(Path).path() + "/";
        }
        // The proposals do not depend on the listing: show a known text.
        Form.OutputDisplay->setPlainText(Text);

        const std::pair<QPushButton*, QString> Commands[] = {
            {Form.btnSaveAsText, ForText},
            {Form.btnSaveAsToken, ForToken},
            {Form.btnConvert, ForConvert},
        };
        for (const auto& [Button, Expected] : Commands) {
            // Cleared for each button, so a request found afterwards comes from this click. No
            // SaveAnswer is set, so the dialogs count as cancelled and no file is written between
            // the commands.
            Driven.Script->SaveRequests.clear();
            QTest::mouseClick(Button, Qt::LeftButton);
            if (Expected == "-") {
                QVERIFY2(Driven.Script->SaveRequests.empty(), qPrintable(Button->text()));
                continue;
            }
            QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{1});
            QCOMPARE(Driven.Script->SaveRequests[0].Folder, Folder);
            QCOMPARE(Driven.Script->SaveRequests[0].FileName, Expected);
        }
        QCOMPARE(Driven.Errors, QStringList());
    }

    // Both separators count, and the last one in the path splits it, whichever kind it is: in
    // a/b\T.X that is the backslash. FolderPart keeps the separator, so folder and name joined
    // give the path again, and a bare name has an empty folder.
    void splitsPathsAtSlashOrBackslash() {
        QCOMPARE(FileNamePart("C:\\games\\O.DIR/eO.GAME"), QStringLiteral("eO.GAME"));
        QCOMPARE(FolderPart("C:\\games\\O.DIR/eO.GAME"), QStringLiteral("C:\\games\\O.DIR/"));
        QCOMPARE(FileNamePart("a/b\\T.X"), QStringLiteral("T.X"));
        QCOMPARE(FolderPart("a/b\\T.X"), QStringLiteral("a/b\\"));
        QCOMPARE(FileNamePart("T.X"), QStringLiteral("T.X"));
        QCOMPARE(FolderPart("T.X"), QString());
    }

    void editsReachTheSavedFiles() {
        const QString Path = Place("edit/T.GAME", SampleTokenFile());
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Load(Driven, Path);
        // The user types a new last line, with a pound sign.
        Form.OutputDisplay->moveCursor(QTextCursor::End);
        // Return at the very end starts a new line after the last one, so the listing grows by
        // exactly one line and the ones before it stay unchanged.
        QTest::keyClick(Form.OutputDisplay, Qt::Key_Return);
        QTest::keyClicks(Form.OutputDisplay, QString::fromUtf8("  SCORE(5) \xC2\xA3"));
        Listing Expected = Detokenise(SampleTokenFile());
        Expected.push_back("  SCORE(5) \xC2\xA3");
        // DisplayLines has to read the display as it is now, not the listing kept from the load,
        // and to give the pound sign back as its two UTF-8 bytes.
        QVERIFY(Form.DisplayLines() == Expected);

        const QString TextPath = Dir.filePath("edit/out.txt");
        Driven.Script->SaveAnswer = TextPath;
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        // The text file is built by hand as the bytes of the lines with a line feed after each,
        // the last one included. The pound sign is therefore written as two bytes, C2 A3.
        VOByteArray ExpectedText;
        for (const std::string& Line : Expected) {
            ExpectedText.insert(ExpectedText.end(), Line.begin(), Line.end());
            ExpectedText.push_back('\n');
        }
        QVERIFY(ReadBytes(TextPath) == ExpectedText);

        const QString TokenPath = Dir.filePath("edit/T.OUT");
        Driven.Script->SaveAnswer = TokenPath;
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        // The expected token file is made from the edited lines. A save that wrote the loaded
        // bytes back would lack the added line and fail.
        VOByteArray ExpectedToken;
        Tokenise(ExpectedToken, Expected);
        QVERIFY(QFileInfo::exists(TokenPath));
        QVERIFY(ReadBytes(TokenPath) == ExpectedToken);

        // Saving loads nothing and keeps the display as it was.
        QCOMPARE(Form.LoadedFileName, Path);
        // The same lines are read again after both saves, so neither of them may reformat or
        // reload what the user typed.
        QVERIFY(Form.DisplayLines() == Expected);
        QCOMPARE(Driven.Errors, QStringList());
    }

    void saveReplacesAnExistingFileWhole() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        // The old file has 5000 bytes and the new text 15, so a save that wrote over the start
        // without dropping the rest would leave a tail of z.
        const QString Target = Place("replace/out.txt", VOByteArray(5000, 'z'));
        Form.SetDisplayLines({"Author: ", "short"});
        Driven.Script->SaveAnswer = Target;
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        // The blank after the colon is part of the line and has to reach the file; a save that
        // trimmed line ends would lose it.
        const std::string Saved = "Author: \nshort\n";
        QVERIFY(ReadBytes(Target) == VOByteArray(Saved.begin(), Saved.end()));
        // The target must be alone in its folder, so a save that goes through a temporary file may
        // not leave it behind.
        QCOMPARE(QDir(Dir.filePath("replace")).entryList(QDir::Files), QStringList{"out.txt"});
    }

    void convertWritesTheOtherVariant_data() {
        QTest::addColumn<QString>("Name");
        // Direction is the variant of the file converted from, not of the result: 0 for base, 1
        // for e. The test uses the same number to make the fixture and to call Convert.
        QTest::addColumn<int>("Direction");
        QTest::newRow("base to e") << "O.GAME" << 0;
        QTest::newRow("e to base") << "eO.GAME" << 1;
    }

    void convertWritesTheOtherVariant() {
        QFETCH(QString, Name);
        QFETCH(int, Direction);
        const VOByteArray Bytes = ObjectFile(static_cast<std::uint8_t>(Direction));
        const QString Path = Place("convert/" + Name, Bytes);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Load(Driven, Path);
        const QString Shown = Form.OutputDisplay->toPlainText();
        // The name begins with "out-" and so tells no kind of file. A name such as O.X for an e
        // variant result would bring up the question whether to write anyway.
        const QString Target = Dir.filePath("convert/out-" + Name);
        Driven.Script->SaveAnswer = Target;
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        VOByteArray Expected;
        Convert(Expected, Bytes, static_cast<std::uint8_t>(Direction));
        // Two empty results would compare equal, so the expected bytes are first shown to be
        // there.
        QVERIFY(!Expected.empty());
        QVERIFY(ReadBytes(Target) == Expected);
        // Converting writes a file and nothing more: the loaded bytes, the current file name and
        // the display all stay with the source.
        QVERIFY(Form.LoadedData == Bytes);
        QCOMPARE(Form.LoadedFileName, Path);
        QCOMPARE(Form.OutputDisplay->toPlainText(), Shown);
    }

    void cancelledSaveWritesNothing() {
        const QString Path = Place("cancel/O.GAME", ObjectFile(BaseVariant));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Load(Driven, Path);
        Form.OutputDisplay->setPlainText("Author: \nline");
        // No SaveAnswer is set, so each of the three dialogs counts as cancelled. The three
        // requests below show that they did open, and that no file was missing merely because a
        // command never ran.
        for (QPushButton* Button : {Form.btnSaveAsText, Form.btnSaveAsToken, Form.btnConvert})
            QTest::mouseClick(Button, Qt::LeftButton);
        QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{3});
        QCOMPARE(QDir(Dir.filePath("cancel")).entryList(QDir::Files), QStringList{"O.GAME"});
        QCOMPARE(Driven.Errors, QStringList());
    }

    void unreadableFileIsReportedAndChangesNothing_data() {
        QTest::addColumn<QString>("RelativePath");
        QTest::addColumn<bool>("ByButton");
        QTest::newRow("missing file, dropped") << "bad/T.MISSING" << false;
        QTest::newRow("missing file, by button") << "bad/T.MISSING" << true;
        // A folder exists but cannot be read as a file, so testing only whether the path exists
        // would not catch this row.
        QTest::newRow("directory, dropped") << "bad/O.FOLDER" << false;
    }

    void unreadableFileIsReportedAndChangesNothing() {
        QFETCH(QString, RelativePath);
        QFETCH(bool, ByButton);
        // mkpath makes the folder bad as well as O.FOLDER in it. It runs for each row, and a
        // folder that is already there is no failure.
        QDir().mkpath(Dir.filePath("bad/O.FOLDER"));
        const QString Good = Place("bad/T.GOOD", SampleTokenFile());
        const QString Bad = Dir.filePath(RelativePath);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Load(Driven, Good);
        // The display now differs from the listing of T.GOOD, so a failed load that put the old
        // file's listing back would be noticed too.
        Form.OutputDisplay->setPlainText("edited");

        if (ByButton) {
            Driven.Script->OpenAnswer = Bad;
            QTest::mouseClick(Form.btnLoadFile, Qt::LeftButton);
            QVERIFY(WaitForLoad(Form));
        } else {
            DropFiles(&Form, {Bad});
        }
        QCOMPARE(Driven.Errors.size(), 1);
        const QString Prefix = "Unable to open file \"" + Bad + "\": ";
        // Only the part with the path is fixed. The reason after it may be worded in different
        // ways, so the next check asks just that there is one.
        QVERIFY2(Driven.Errors[0].startsWith(Prefix), qPrintable(Driven.Errors[0]));
        QVERIFY(Driven.Errors[0].size() > Prefix.size());
        QCOMPARE(Form.LoadedFileName, Good);
        QVERIFY(Form.LoadedData == SampleTokenFile());
        QCOMPARE(Form.lblFileName->text(), QStringLiteral("Current file: T.GOOD"));
        QCOMPARE(Form.OutputDisplay->toPlainText(), QStringLiteral("edited"));
    }

    void unwritableTargetIsReportedAndChangesNothing() {
        const VOByteArray Bytes = ObjectFile(BaseVariant);
        const QString Path = Place("nowrite/O.GAME", Bytes);
        // A plain file used as a folder makes the target impossible to create for any user. Taking
        // away write permission would not do, since the superuser may write all the same.
        const QString NotAFolder = Place("nowrite/plain", {'x'});
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Load(Driven, Path);
        Form.OutputDisplay->setPlainText("Author: \nline");
        const QString Target = NotAFolder + "/out";
        Driven.Script->SaveAnswer = Target;
        for (QPushButton* Button : {Form.btnSaveAsText, Form.btnSaveAsToken, Form.btnConvert})
            QTest::mouseClick(Button, Qt::LeftButton);

        // One error for each of the three commands: a failure in one must neither stop the next
        // nor be reported twice.
        QCOMPARE(Driven.Errors.size(), 3);
        for (const QString& Error : Driven.Errors)
            QVERIFY2(Error.startsWith("Unable to create file \"" + Target + "\": "),
                     qPrintable(Error));
        QCOMPARE(Form.LoadedFileName, Path);
        QVERIFY(Form.LoadedData == Bytes);
        QCOMPARE(Form.OutputDisplay->toPlainText(), QStringLiteral("Author: \nline"));
        // The file that stood in the way keeps its single byte, and the folder holds just the two
        // files placed there, so nothing was replaced or left half written.
        QVERIFY(ReadBytes(NotAFolder) == VOByteArray{'x'});
        QCOMPARE(QDir(Dir.filePath("nowrite")).entryList(QDir::Files),
                 (QStringList{"O.GAME", "plain"}));
    }

    // "Convert O file" asks before writing under a name that tells the
    // other variant (or a token file), as vo convert refuses to.
    void convertAsksBeforeANameOfTheWrongVariant() {
        const VOByteArray Bytes = ObjectFile(BaseVariant);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Load(Driven, Place("wrongname/O.GAME", Bytes));
        VOByteArray Expected;
        // The last argument names the variant of the source, so this is the e variant that the
        // button should write.
        Convert(Expected, Bytes, BaseVariant);

        const QString Wrong = Dir.filePath("wrongname/O.LOOPS");
        // WriteAnywayAnswer is still unset here, which counts as No: the question is asked, the
        // file is not created and the status message says so.
        Driven.Script->SaveAnswer = Wrong;
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        QCOMPARE(Driven.Script->WriteAnywayQuestions.size(), 1);
        QVERIFY2(Driven.Script->WriteAnywayQuestions[0].contains(
                     "its name tells an object file (base variant), but the converted file is "
                     "an object file (e variant); name it with \"eO.\""),
                 qPrintable(Driven.Script->WriteAnywayQuestions[0]));
        QVERIFY(!QFileInfo::exists(Wrong));
        QVERIFY2(Form.Status().Message.startsWith("Not converted"),
                 qPrintable(Form.Status().Message));

        Driven.Script->WriteAnywayAnswer = true;
        // The same wrong name is asked about again, because the earlier answer is not remembered.
        // That makes two questions in all.
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        QVERIFY(ReadBytes(Wrong) == Expected);

        // The right prefix, or a name that tells no kind, is not asked about.
        for (const char* Name : {"eO.LOOPS", "LOOPS.BIN"}) {
            // The answer to the question is still Yes, so these files would be written even if it
            // were asked. Only the count of questions, still 2 after the loop, shows that it was
            // not.
            Driven.Script->SaveAnswer = Dir.filePath(QString("wrongname/") + Name);
            QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
            QVERIFY(ReadBytes(Driven.Script->SaveAnswer) == Expected);
        }
        QCOMPARE(Driven.Script->WriteAnywayQuestions.size(), 2);
        QCOMPARE(Driven.Errors, QStringList());
    }

    // "Save Text File" asks before writing the listing under a name that
    // tells a token or object file, No by default: the text would replace
    // the game. The listing name it proposes is not asked about.
    void textSaveAsksBeforeANameOfAKitFile() {
        const VOByteArray Bytes = ObjectFile(BaseVariant);
        const QString Game = Place("textname/O.GAME", Bytes);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Load(Driven, Game);
        std::string Text;
        for (const std::string& Line : Form.DisplayLines())
            Text += Line + "\n";
        // The name hides the type Listing for the rest of this function. These are the bytes of
        // the expected text file, with a line feed after each line.
        const VOByteArray Listing(Text.begin(), Text.end());

        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton); // cancelled
        QCOMPARE(Driven.Script->SaveRequests.back().FileName, QStringLiteral("O.GAME.txt"));
        Driven.Script->SaveAnswer = Dir.filePath("textname/O.GAME.txt");
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        QVERIFY(ReadBytes(Driven.Script->SaveAnswer) == Listing);
        QCOMPARE(Driven.Script->WriteAnywayQuestions, QStringList());

        const QString Source = Place("textname/T.GAME", SampleTokenFile());
        // Game is the file loaded in the window and Source one that was never loaded, so the
        // question has to come from the target's name and not from its being the current file.
        for (const QString& Target : {Game, Source}) {
            const VOByteArray Before = ReadBytes(Target);
            // The round before ended with the answer Yes and two questions recorded, so both are
            // reset before the next target.
            Driven.Script->WriteAnywayAnswer = false;
            Driven.Script->WriteAnywayQuestions.clear();
            Driven.Script->SaveAnswer = Target;
            QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
            QCOMPARE(Driven.Script->WriteAnywayQuestions.size(), 1);
            const QString Kind = Target == Game ? QStringLiteral("an object file (base variant)")
                                                : QStringLiteral("a token file");
            const QString Name = QFileInfo(Target).fileName();
            // The name to use instead is made from the target's own name, so T.GAME is told to
            // become T.GAME.txt, whatever file is loaded.
            QCOMPARE(Driven.Script->WriteAnywayQuestions[0],
                     Target + ": its name tells " + Kind + ", but the listing is text; name it \"" +
                         Name + ".txt\"");
            QVERIFY(ReadBytes(Target) == Before);
            QVERIFY2(Form.Status().Message.startsWith("Nothing written to \"" + Target + "\""),
                     qPrintable(Form.Status().Message));

            // With Yes the same target is written after all, and the listing's text takes the
            // place of the game's bytes.
            Driven.Script->WriteAnywayAnswer = true;
            QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
            QVERIFY(ReadBytes(Target) == Listing);
        }
        QCOMPARE(Driven.Errors, QStringList());
    }

    // A named pipe or a device is written into, never replaced by a file;
    // a pipe nobody reads is refused at once.
    void savesWriteIntoPipesAndDevices() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Load(Driven, Place("pipe/T.GAME", SampleTokenFile()));
        const QString Pipe = Dir.filePath("pipe/listing.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
        // The reading end has to be open before the saves. O_NONBLOCK lets this open return at
        // once although no writer is there yet; without it the test would wait here for ever.
        const int Reader = ::open(QFile::encodeName(Pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(Reader >= 0);

        Driven.Script->SaveAnswer = Pipe;
        // Nothing is read until both saves are done, so their output has to fit in the pipe's own
        // buffer. The text comes first and the token bytes follow directly after it.
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        QCOMPARE(Driven.Errors, QStringList());
        std::string Text;
        for (const std::string& Line : Form.DisplayLines())
            Text += Line + "\n";
        VOByteArray Expected(Text.begin(), Text.end());
        VOByteArray Token;
        Tokenise(Token, Form.DisplayLines());
        Expected.insert(Expected.end(), Token.begin(), Token.end());
        // The 16 spare bytes make room for output beyond what is expected. Without them, a save
        // that wrote too much would be cut to the right length and pass.
        VOByteArray Got(Expected.size() + 16);
        const ssize_t Read = ::read(Reader, Got.data(), Got.size());
        ::close(Reader);
        QCOMPARE(Read, static_cast<ssize_t>(Expected.size()));
        Got.resize(static_cast<std::size_t>(Read));
        QVERIFY(Got == Expected);
        struct stat Info {};
        QCOMPARE(::stat(QFile::encodeName(Pipe).constData(), &Info), 0);
        // A save that wrote a temporary file and renamed it over the target would leave a plain
        // file at this path.
        QVERIFY(S_ISFIFO(Info.st_mode));

        Driven.Script->SaveAnswer = QStringLiteral("/dev/null");
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(::stat("/dev/null", &Info) == 0 && S_ISCHR(Info.st_mode));

        Driven.Script->SaveAnswer = Pipe; // nobody reads it now
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        QCOMPARE(Driven.Errors.size(), 1);
        QCOMPARE(Driven.Errors[0],
                 "Unable to create file \"" + Pipe + "\": no program reads from the named pipe");
        // The refused save must leave the pipe as well: it is neither removed nor replaced by a
        // file.
        QVERIFY(::stat(QFile::encodeName(Pipe).constData(), &Info) == 0 && S_ISFIFO(Info.st_mode));
    }

    // What needs a document waits for one: saves for text in the display,
    // "Convert O file" for a loaded object file.
    void commandsWaitForSomethingToWorkOn() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        // Gives the states in a fixed order: the two save buttons, the two save actions, then the
        // button and the action for converting. A button and its menu action have to change
        // together.
        const auto Enabled = [&] {
            return QList<bool>{
                Form.btnSaveAsText->isEnabled(),   Form.btnSaveAsToken->isEnabled(),
                Act(Form, "actSave")->isEnabled(), Act(Form, "actSaveToken")->isEnabled(),
                Form.btnConvert->isEnabled(),      Act(Form, "actConvert")->isEnabled()};
        };
        QCOMPARE(Enabled(), (QList<bool>{false, false, false, false, false, false}));
        QTest::keyClicks(Form.OutputDisplay, "Author: ME");
        QCOMPARE(Enabled(), (QList<bool>{true, true, true, true, false, false}));
        // Text typed with the keys is an unsaved change, so the load that follows asks about it.
        // Discard lets the load go on.
        Driven.Script->UnsavedAnswer = UnsavedChoice::Discard;
        Load(Driven, Place("enable/O.GAME", ObjectFile(BaseVariant)));
        QCOMPARE(Enabled(), (QList<bool>{true, true, true, true, true, true}));
        Load(Driven, Place("enable/T.GAME", SampleTokenFile()));
        // The saves stay enabled with a token file, but converting needs an object file, so its
        // button and action go back to disabled.
        QCOMPARE(Enabled(), (QList<bool>{true, true, true, true, false, false}));
        Form.OutputDisplay->selectAll();
        // T.GAME is still loaded, yet the saves are disabled: they depend on the text in the
        // display and not on the file.
        QTest::keyClick(Form.OutputDisplay, Qt::Key_Delete);
        QCOMPARE(Enabled(), (QList<bool>{false, false, false, false, false, false}));
    }

    // Every load, save, convert and refusal is kept in the messages with
    // its full path; help shown on hover never takes the last message away.
    void messagesStay() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        const QString Path = Place("messages/O.GAME", ObjectFile(BaseVariant));
        Load(Driven, Path);
        const QString Saved = Dir.filePath("messages/O.GAME.txt");
        Driven.Script->SaveAnswer = Saved;
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        const QString Converted = Dir.filePath("messages/eO.GAME");
        Driven.Script->SaveAnswer = Converted;
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        DropFiles(&Form, {Dir.filePath("messages/T.MISSING")});

        const QStringList Kept = Form.MessagesKept();
        // The steps above fix the indexes: 0 is the load, 1 the text save, 2 the conversion and 3
        // the refused file. Another message in between would shift them.
        QCOMPARE(Kept.size(), 4);
        QVERIFY2(Kept[0].startsWith("Loaded \"" + Path + "\""), qPrintable(Kept[0]));
        QCOMPARE(Kept[1], "Saved the listing as \"" + Saved + "\"");
        QCOMPARE(Kept[2], "Converted \"" + Path + "\" into \"" + Converted + "\"");
        QVERIFY2(Kept[3].startsWith("Unable to open file \"" + Dir.filePath("messages/T.MISSING")),
                 qPrintable(Kept[3]));
        QCOMPARE(Form.Status().Message, Kept[3]);
        // The tool tip holds the message in full, so a long path can be read even where the field
        // is too narrow for it.
        QCOMPARE(Part<QLabel>(Form, "StatusMessage")->toolTip(), Kept[3]);

        // Hovering a button shows its help; leaving it brings the message back.
        QStatusTipEvent Hover(Form.btnLoadFile->statusTip());
        // The event is sent directly, so no pointer has to be moved and no delay waited for.
        QApplication::sendEvent(&Form, &Hover);
        QCOMPARE(Form.Status().Message, Form.btnLoadFile->statusTip());
        // An event with an empty tip is what Qt sends when the pointer leaves a widget. The form
        // has to take it as a call to show the last message again, not as a message of its own.
        QStatusTipEvent Leave{QString()};
        QApplication::sendEvent(&Form, &Leave);
        QCOMPARE(Form.Status().Message, Kept[3]);
        QCOMPARE(Form.MessagesKept(), Kept);
    }

    // What the decompiler warns of beside a listing (jumps to no line,
    // handlers out of order) follows the load in the messages, with each
    // warning's offset; a damaged file's hundreds of them are cut short.
    void listingWarningsFollowTheLoad() {
        // The small file stays within the 100 warnings that are listed and the large one goes
        // beyond, so the two sizes take the two endings checked at the bottom of the loop.
        for (const std::size_t Size : {std::size_t{600}, std::size_t{32768}}) {
            const VOByteArray Bytes = tools::MakeDamagedObject(Size, BaseVariant);
            // The warnings are worked out with Tidy set because a new window starts with "Tidy
            // Code" ticked; the form must have decoded with the same options for the lists to
            // agree.
            const std::vector<ListingWarning> Warnings =
                DecodeObject(Bytes, Variant::Base, {.Tidy = true}).Warnings;
            QVERIFY(!Warnings.empty());
            const QString Path = Place(QString("warnings/O.DAMAGED%1").arg(Size), Bytes);
            DrivenForm Driven;
            Load(Driven, Path);
            const QStringList Kept = Driven.Form->MessagesKept();
            // The first message gives the number of all warnings, including those that are cut
            // from the list.
            QVERIFY2(Kept[0].endsWith(
                         QString("; %1 warning(s) follow in the messages").arg(Warnings.size())),
                     qPrintable(Kept[0]));
            // With 250 warnings, 100 are listed and one more message says "and 150 more warnings";
            // with 30 there are 30 and no closing message.
            const std::size_t Listed = std::min<std::size_t>(Warnings.size(), 100);
            for (std::size_t i = 0; i < Listed; ++i) {
                const ListingWarning& W = Warnings[i];
                // Offsets are shown in capital hex digits, filled up to four: 26 gives "0x001A: ".
                // Larger ones keep all their digits. A warning that belongs to no place has no
                // offset in front.
                const QString Offset =
                    W.Offset == NoOffset
                        ? QString()
                        : "0x" + QString::number(W.Offset, 16).toUpper().rightJustified(4, '0') +
                              ": ";
                // Entry 0 is the message about the load, so warning i is found at i + 1.
                QCOMPARE(Kept[static_cast<qsizetype>(i) + 1],
                         Path + ": " + Offset + QString::fromStdString(W.Text));
            }
            // Makes sure that the large file really goes over the limit and the small one does
            // not; otherwise one of the two endings below would go untested.
            QCOMPARE(Warnings.size() > Listed, Size > 600);
            if (Warnings.size() > Listed)
                QCOMPARE(
                    Kept.constLast(),
                    QString("%1: and %2 more warnings").arg(Path).arg(Warnings.size() - Listed));
            else
                QCOMPARE(Kept.size(), static_cast<qsizetype>(Listed) + 1);
        }
    }

    void highlightingColoursButKeepsTheText() {
        QPlainTextEdit Editor;
        QTextDocument& Document = *Editor.document();
        // The highlighter is attached while the document is still empty, so it colours the text as
        // setPlainText puts it in, and the formats can be read without waiting.
        const ListingHighlighter H(&Document, {"IF", "KEY", "GOTO", "END", "ENDIF", "LOOK("});
        const QString Text = "0100: IF KEY GOTO 0x0111\nLABEL Label0111\n  GOTO Label0111\n"
                             "ENDIF LOOK(F) KEYS\n" +
                             QString(40, '-');
        Document.setPlainText(Text);
        QCOMPARE(Document.toPlainText(), Text);

        const QTextCharFormat None;
        const Expectation Expectations[] = {
            {0, 0, H.OffsetFormat},
            {0, 4, H.OffsetFormat},
            {0, 5, None},
            {0, 6, H.KeywordFormat},
            {0, 9, H.KeywordFormat},
            {0, 13, H.KeywordFormat},
            {0, 20, H.OffsetFormat},
            {1, 0, None},
            {1, 6, H.LabelFormat},
            {1, 14, H.LabelFormat},
            {2, 2, H.KeywordFormat},
            {2, 7, H.LabelFormat},
            {3, 4, H.KeywordFormat},
            {3, 10, H.KeywordFormat},
            {3, 11, None},
            {3, 14, None},
            {4, 39, H.SeparatorFormat},
        };
        CheckFormats(Document, Expectations);
    }

    // A listing of vo list --offsets: each line's column is coloured as the
    // offset it is, and the lines after it as without the column; the
    // column goes when the first line no longer has it.
    void theOffsetColumnIsColouredAsAnOffset() {
        QPlainTextEdit Editor;
        QTextDocument& Document = *Editor.document();
        const ListingHighlighter H(&Document, {"IF", "KEY", "GOTO", "ENDIF"});
        // The column is five characters wide: four hex digits or four blanks, then a blank. The
        // first line has it blank, which is enough to mark the whole text as having a column.
        const QString Text = "     Author: X\n     " + QString(40, '-') +
                             "\n00F0   IF KEY\n00F0 00F0: IF KEY GOTO 0x00FA\n       ENDIF\n"
                             "BEEF IF KEY";
        Document.setPlainText(Text);
        QCOMPARE(Document.toPlainText(), Text);
        const QTextCharFormat None;
        const Expectation Columned[] = {
            {1, 4, None},
            {1, 5, H.SeparatorFormat},
            {1, 44, H.SeparatorFormat},
            {2, 0, H.OffsetFormat},
            {2, 3, H.OffsetFormat},
            {2, 4, None},
            {2, 7, H.KeywordFormat},
            {3, 0, H.OffsetFormat},
            {3, 4, None},
            {3, 5, H.OffsetFormat},
            {3, 9, H.OffsetFormat},
            {3, 11, H.KeywordFormat},
            {3, 23, H.OffsetFormat},
            {4, 7, H.KeywordFormat},
            {5, 0, H.OffsetFormat},
            {5, 5, H.KeywordFormat},
        };
        CheckFormats(Document, Columned);
        // The first line without the column: four hex digits and a blank
        // are words of the line again.
        QTextCursor Cursor(Document.firstBlock());
        // Selects the five blanks in front of "Author: X" and removes them, which takes the column
        // from the first line only.
        Cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 5);
        Cursor.removeSelectedText();
        QTRY_VERIFY(FormatAt(Document, 2, 0) == None);
        const Expectation Plain[] = {
            {1, 0, None}, {2, 0, None}, {2, 7, H.KeywordFormat}, {3, 0, None},
            {3, 5, None}, {5, 0, None}, {5, 5, H.KeywordFormat},
        };
        CheckFormats(Document, Plain);
    }

    void keywordsComeFromTheTokenDecoder() {
        const QStringList Keywords = GameKeywords();
        // The words differ in form: LOOK( has to keep its bracket, as the highlighter matches it,
        // and Animate its small letters.
        for (const char* Word : {"IF", "ENDIF", "END", "GOTO", "LOOK(", "Animate"})
            QVERIFY2(Keywords.contains(QString::fromUtf8(Word)), Word);
        // The line of 40 dashes is no keyword; the highlighter has a separator format of its own
        // for it.
        QVERIFY(!Keywords.contains(QString(40, '-')));
    }
};

QTEST_MAIN(MainFormTest)
#include "MainForm_test.moc"
