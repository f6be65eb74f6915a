// What the window loads besides kit files named by their prefix: listings it
// saved, files whose name tells no kind, disc images and the files in them,
// a file named at start; and what it refuses to read.
#include "GuiTestSupport.h"

#include "app/StatusField.h"

#include "app/ImageList.h"
#include "app/ListingText.h"
#include "app/StartArguments.h"
#include "common/ReadLimit.h"
#include "convert/Convert.h"
#include "disk/Catalogue.h"
#include "objects/Decompile.h"
#include "tokens/TokenFile.h"
#include "tools/DiscImage.h"
#include "tools/OverlappingObject.h"
#include "tools/SampleGame.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace vo;
using namespace vo::app;
using namespace vo::app::test;

Q_DECLARE_METATYPE(vo::VOByteArray)
Q_DECLARE_METATYPE(vo::Listing)
Q_DECLARE_METATYPE(std::optional<vo::app::DocumentKind>)
Q_DECLARE_METATYPE(vo::app::DocumentKind)

namespace {

// The fixed tail of the window title. The tests put the file name in front of it, and a "*"
// straight after the name while there are unsaved edits, as in "COPY.txt*".
const QString Caption = QStringLiteral(" - Vardek Olmarine File Decoder V1.00");

// The files of the test disc: kit files in their directories and in "$",
// a disc name holding a slash, a listing and a file of no kind.
std::vector<tools::DiscFile> DiscFiles() {
    // The order matters: fileArgumentIsOpened moves elements 1 and 2 to the second side by index,
    // so a file put in before them would change which files move.
    return {
        {'O', "GAME", 0x5AC0, 0x5AC0, tools::MakeSampleGame(BaseVariant)},
        {'$', "eO.GAME", 0x4990, 0x4990, tools::MakeSampleGame(EVariant)},
        {'T', "LEVEL/1", 0x1900, 0x1900, SampleTokenFile()},
        {'$', "NOTES", 0, 0, TextBytes("Author: ME\r\nNAME Notes\r\n")},
        {'$', "BLOB", 0, 0, VOByteArray{0x00, 0xFF, 0x80, 0x01}},
    };
}

// Picks the list row showing Text, as a click would, and waits for the load.
bool PickListRow(TVOMainForm& Form, const QString& Text) {
    // The match is exact, so "O.GAME" does not also find "$.eO.GAME". Without Qt::MatchRecursive
    // only top-level rows are searched, which is enough for a single-sided image, whose files are
    // top-level rows.
    const QList<QTreeWidgetItem*> Items =
        Part<ImageList>(Form)->lstImageFiles->findItems(Text, Qt::MatchExactly);
    // A missing or ambiguous name returns false before anything is picked, so the caller's QVERIFY
    // fails there and not in a later comparison against the wrong file.
    if (Items.size() != 1)
        return false;
    Part<ImageList>(Form)->lstImageFiles->setCurrentItem(Items.constFirst());
    // The load goes on after the row is picked. Waiting here lets callers read the form, its
    // errors and the script's questions straight after the call.
    return WaitForLoad(Form);
}

} // namespace

// Qt Test runs the private slots one after another, and a slot named like another with "_data"
// added supplies the rows that slot is run with. Dir is shared by them all and removed with the
// object, so each test keeps its files in a subfolder of its own; a new test needs a new subfolder
// name.
class DocumentsTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

  private slots:
    // The listing "Save Text File" wrote loads as a listing again, and "Save
    // Token File" proposes the token file it was made from and writes the
    // edited listing tokenised.
    void savedListingReopensAndSavesAsTokenFile() {
        const QString Token = PlaceFile(Dir, "saved/T.GAME", SampleTokenFile());
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Token});
        const Listing Shown = Form.DisplayLines();
        const QString TextPath = Dir.filePath("saved/T.GAME.txt");
        // The answer stands ready before the click, because the save question is asked while the
        // click is being handled.
        Driven.Script->SaveAnswer = TextPath;
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        QVERIFY(QFileInfo::exists(TextPath));

        // A second form has nothing left over from the first, so the kind, the lines and the
        // proposed names can come only from the saved file. Its script also starts with no
        // requests, which is why the counts below begin at 1.
        DrivenForm Again;
        TVOMainForm& Reopened = *Again.Form;
        DropFiles(&Reopened, {TextPath});
        QCOMPARE(Again.Errors, QStringList());
        QVERIFY(Again.Script->KindQuestions.isEmpty());
        QCOMPARE(Reopened.Document().Kind(), DocumentKind::Listing);
        QVERIFY(Reopened.DisplayLines() == Shown);
        QCOMPARE(Reopened.windowTitle(), "T.GAME.txt" + Caption);
        QVERIFY(!Reopened.HasUnsavedEdits());

        // The display holds no empty line after the last one, so Return at the end and then the
        // text add exactly one line to the listing, which is what Edited expects.
        Reopened.OutputDisplay->moveCursor(QTextCursor::End);
        QTest::keyClick(Reopened.OutputDisplay, Qt::Key_Return);
        QTest::keyClicks(Reopened.OutputDisplay, "  FLIP");
        Listing Edited = Shown;
        Edited.push_back("  FLIP");
        QVERIFY(Reopened.DisplayLines() == Edited);

        const QString Copy = Dir.filePath("saved/T.COPY");
        Again.Script->SaveAnswer = Copy;
        QTest::mouseClick(Reopened.btnSaveAsToken, Qt::LeftButton);
        QCOMPARE(Again.Errors, QStringList());
        QCOMPARE(Again.Script->SaveRequests.size(), std::size_t{1});
        QCOMPARE(Again.Script->SaveRequests[0].Folder, Dir.filePath("saved/"));
        // The proposal comes from the listing's own name: "T.GAME.txt" without its ".txt" is the
        // token file it was made from. The name really chosen is T.COPY, so the original stays as
        // it was.
        QCOMPARE(Again.Script->SaveRequests[0].FileName, QStringLiteral("T.GAME"));
        VOByteArray Expected;
        Tokenise(Expected, Edited);
        QVERIFY(ReadBytes(Copy) == Expected);
        // Saving as a token file counts as saving the edits, just as saving the text does.
        QVERIFY(!Reopened.HasUnsavedEdits());

        // A listing is saved back as text under its own name.
        Again.Script->SaveAnswer.clear();
        QTest::mouseClick(Reopened.btnSaveAsText, Qt::LeftButton);
        // The second request is recorded whether or not a file gets written, so the proposed name
        // can be checked without a target.
        QCOMPARE(Again.Script->SaveRequests.size(), std::size_t{2});
        QCOMPARE(Again.Script->SaveRequests[1].FileName, QStringLiteral("T.GAME.txt"));
    }

    // Ctrl+S saves a listing in place when it came from a listing file;
    // Save As asks, beside it, and from then on the caption and Ctrl+S go
    // with the file saved. An object file's listing is asked about once.
    void saveGoesInPlaceAndSaveAsBeside() {
        const QString Notes =
            PlaceFile(Dir, "inplace/NOTES.txt", TextBytes("NAME A\r\n  IF KEY\r\n"));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        // Keyboard shortcuts reach only an active window, so the form is shown and waited for
        // before Ctrl+S is pressed.
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        DropFiles(&Form, {Notes});
        const auto Type = [&](const char* Text) {
            Form.OutputDisplay->moveCursor(QTextCursor::End);
            QTest::keyClick(Form.OutputDisplay, Qt::Key_Return);
            QTest::keyClicks(Form.OutputDisplay, Text);
        };
        // Type moves to the end and presses Return first, so each call adds a line of its own
        // whatever was typed before.
        Type("  FLIP");
        QTest::keySequence(&Form, QKeySequence::Save);
        QVERIFY(Driven.Script->SaveRequests.empty());
        // The file was placed with carriage return and line feed pairs. Saved in place, its lines
        // end in a line feed alone, the last one included.
        QVERIFY(ReadBytes(Notes) == TextBytes("NAME A\n  IF KEY\n  FLIP\n"));
        QCOMPARE(Form.windowTitle(), "NOTES.txt" + Caption);

        const QString Copy = Dir.filePath("inplace/COPY.txt");
        Driven.Script->SaveAnswer = Copy;
        // The keys are pressed literally, so this holds the window to Ctrl+Shift+S whatever the
        // platform's standard key for Save As is.
        QTest::keyClick(&Form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{1});
        QCOMPARE(Driven.Script->SaveRequests[0].Folder, Dir.filePath("inplace/"));
        QCOMPARE(Driven.Script->SaveRequests[0].FileName, QStringLiteral("NOTES.txt"));
        QCOMPARE(Form.windowTitle(), "COPY.txt" + Caption);
        Type("END");
        QCOMPARE(Form.windowTitle(), "COPY.txt*" + Caption);
        QTest::keySequence(&Form, QKeySequence::Save);
        // Still one request, the one from Save As: this save asked nothing and went to COPY.txt,
        // while NOTES.txt keeps the three lines of the first save.
        QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{1});
        QVERIFY(ReadBytes(Copy) == TextBytes("NAME A\n  IF KEY\n  FLIP\nEND\n"));
        QVERIFY(ReadBytes(Notes) == TextBytes("NAME A\n  IF KEY\n  FLIP\n"));
        // Saving the edits before another load writes them in place too.
        Type("STOP");
        // The drop below finds "STOP" unsaved and asks. The answer has the edits written before
        // the new file takes over the display; written any later, they would be lost or land in
        // the wrong file.
        Driven.Script->UnsavedAnswer = UnsavedChoice::Save;
        DropFiles(&Form, {Notes});
        QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{1});
        // "STOP" went to COPY.txt, the file last saved to, and not to NOTES.txt, which is the file
        // being loaded.
        QVERIFY(ReadBytes(Copy) == TextBytes("NAME A\n  IF KEY\n  FLIP\nEND\nSTOP\n"));
        QCOMPARE(Form.LoadedFileName, Notes);

        DrivenForm Object;
        TVOMainForm& ObjectForm = *Object.Form;
        ObjectForm.show();
        QVERIFY(QTest::qWaitForWindowActive(&ObjectForm));
        DropFiles(&ObjectForm, {PlaceFile(Dir, "inplace/O.GAME", ObjectFile(BaseVariant))});
        const QString Listed = Dir.filePath("inplace/O.GAME.txt");
        Object.Script->SaveAnswer = Listed;
        QTest::keySequence(&ObjectForm, QKeySequence::Save);
        QCOMPARE(Object.Script->SaveRequests.size(), std::size_t{1});
        QCOMPARE(Object.Script->SaveRequests[0].FileName, QStringLiteral("O.GAME.txt"));
        QCOMPARE(ObjectForm.windowTitle(), "O.GAME.txt" + Caption);
        ObjectForm.OutputDisplay->moveCursor(QTextCursor::End);
        QTest::keyClicks(ObjectForm.OutputDisplay, "X");
        QTest::keySequence(&ObjectForm, QKeySequence::Save);
        QCOMPARE(Object.Script->SaveRequests.size(), std::size_t{1});
        // No Return was pressed, so the "X" joins the last line. The file therefore ends in "X"
        // and then the line feed that closes the line, and the unchanged request count shows the
        // second save did not ask.
        QVERIFY(ReadBytes(Listed).back() == '\n' && *(ReadBytes(Listed).end() - 2) == 'X');
        // The loaded document is still the object file: it converts.
        QCOMPARE(ObjectForm.LoadedFileName, Dir.filePath("inplace/O.GAME"));
        QVERIFY(ObjectForm.btnConvert->isEnabled());
    }

    // The proposed name is worked out in two steps: "eO.GAME.txt" loses its ".txt", then the
    // object prefix "eO." becomes the token prefix of the same variant, giving "eT.GAME".
    void listingOfAnObjectFileProposesItsTokenFile() {
        const QString Path =
            PlaceFile(Dir, "objlisting/eO.GAME.txt", TextBytes("Author: X\nNAME Y\n"));
        DrivenForm Driven;
        DropFiles(Driven.Form.get(), {Path});
        QCOMPARE(Driven.Form->Document().Kind(), DocumentKind::Listing);
        QTest::mouseClick(Driven.Form->btnSaveAsToken, Qt::LeftButton);
        QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{1});
        QCOMPARE(Driven.Script->SaveRequests[0].FileName, QStringLiteral("eT.GAME"));
        // Nothing to convert: a listing is no object file.
        QTest::mouseClick(Driven.Form->btnConvert, Qt::LeftButton);
        QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{1});
    }

    // Names with no kit prefix, and one with a prefix that ".txt" overrides, each with text in
    // another style of line end. None of them may lead to a question about the kind.
    void textWithAnyLineEndsLoadsAsAListing_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<VOByteArray>("Bytes");
        QTest::addColumn<Listing>("Lines");
        const Listing Two{"NAME A", "  IF KEY"};
        QTest::newRow("line feeds") << "README.md" << TextBytes("NAME A\n  IF KEY\n") << Two;
        QTest::newRow("carriage return and line feed")
            << "notes" << TextBytes("NAME A\r\n  IF KEY\r\n") << Two;
        QTest::newRow("lone carriage returns")
            << "GAME.T" << TextBytes("NAME A\r  IF KEY\r") << Two;
        // The pair ends "NAME A", the lone carriage return ends an empty second line, and the
        // third line runs to the end of the file. Taking the two characters of the pair as
        // separate ends would give four lines.
        QTest::newRow("mixed, no end at the last line")
            << "x.txt" << TextBytes("NAME A\r\n\r  IF KEY") << Listing{"NAME A", "", "  IF KEY"};
        QTest::newRow("kit prefix but .txt")
            << "T.GAME.txt" << TextBytes("NAME A\r  IF KEY\r") << Two;
        // An empty file is a listing of no lines, not of one empty line, and it is not asked
        // about.
        QTest::newRow("empty") << "EMPTY" << VOByteArray{} << Listing{};
    }

    // The loaded bytes stay as read, line ends included; only the display is split into lines. The
    // token file is named after the row's tag because the rows share one folder, so a file left by
    // an earlier row cannot make a later one pass.
    void textWithAnyLineEndsLoadsAsAListing() {
        QFETCH(QString, Name);
        QFETCH(VOByteArray, Bytes);
        QFETCH(Listing, Lines);
        const QString Path = PlaceFile(Dir, "text/" + Name, Bytes);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Path});
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(Driven.Script->KindQuestions.isEmpty());
        QCOMPARE(Form.Document().Kind(), DocumentKind::Listing);
        QVERIFY(Form.LoadedData == Bytes);
        QCOMPARE(Form.lblFileName->text(), "Current file: " + Name);
        QVERIFY(Form.DisplayLines() == Lines);
        // And it writes back as the token file of those lines.
        const QString Target = Dir.filePath("text/T.OUT." + QString(QTest::currentDataTag()));
        Driven.Script->SaveAnswer = Target;
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        VOByteArray Expected;
        Tokenise(Expected, Lines);
        // A listing of no lines writes no token file even though a target was answered; otherwise
        // the file holds exactly what Tokenise makes of the lines.
        QVERIFY(Lines.empty() ? !QFileInfo::exists(Target) : ReadBytes(Target) == Expected);
    }

    // A name that tells no kit kind, with bytes that are not text: the user
    // says what to read it as, or cancels and nothing changes.
    // The question offers first what the bytes look like: an object file of
    // the variant its handler addresses fit, else a token file.
    void binaryFileWithNoKitPrefixAsksItsKind_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<VOByteArray>("Bytes");
        QTest::addColumn<DocumentKind>("Suggested");
        QTest::addColumn<std::optional<DocumentKind>>("Answer");
        QTest::addColumn<Listing>("Lines");
        const VOByteArray Token = SampleTokenFile();
        const VOByteArray Object = tools::MakeSampleGame(EVariant);
        const VOByteArray BaseObject = tools::MakeSampleGame(BaseVariant);
        // The prefixes are matched with their case: "t." is not "T.", so the name settles nothing
        // and the question comes up.
        QTest::newRow("lower-case token, as token")
            << "t.GAME" << Token << DocumentKind::Token << std::optional(DocumentKind::Token)
            << Detokenise(Token);
        QTest::newRow("other name, as e object")
            << "GAME.BIN" << Object << DocumentKind::EObject << std::optional(DocumentKind::EObject)
            << Decompile(Object, EVariant, true);
        // The suggestion and the answer differ here on purpose. The bytes look like the e variant,
        // but the user's word decides, so the expected lines are those of the same bytes read as
        // the base variant.
        QTest::newRow("lower-case object, as base object")
            << "o.GAME" << Object << DocumentKind::EObject << std::optional(DocumentKind::Object)
            << Decompile(Object, BaseVariant, true);
        QTest::newRow("base object, as base object")
            << "GAME.O" << BaseObject << DocumentKind::Object << std::optional(DocumentKind::Object)
            << Decompile(BaseObject, BaseVariant, true);
        // ".txt" alone does not make a listing: the bytes must be text as well, otherwise the kind
        // is asked like that of any other unnamed file.
        QTest::newRow(".txt that is no text, as token")
            << "T.GAME.txt" << Token << DocumentKind::Token << std::optional(DocumentKind::Token)
            << Detokenise(Token);
        QTest::newRow("cancelled") << "GAME.T" << Token << DocumentKind::Token
                                   << std::optional<DocumentKind>() << Listing{};
    }

    void binaryFileWithNoKitPrefixAsksItsKind() {
        QFETCH(QString, Name);
        QFETCH(VOByteArray, Bytes);
        QFETCH(DocumentKind, Suggested);
        QFETCH(std::optional<DocumentKind>, Answer);
        QFETCH(Listing, Lines);
        // A document is loaded first so that the cancelled row has something to keep. Its "T."
        // prefix tells its kind, so it adds no question to the list compared below.
        const QString Before = PlaceFile(Dir, "ask/T.BEFORE", SampleTokenFile());
        const QString Path = PlaceFile(Dir, "ask/" + Name, Bytes);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Before});
        const Listing Earlier = Form.DisplayLines();
        Driven.Script->KindAnswer = Answer;
        DropFiles(&Form, {Path});
        // The whole list is compared, so exactly one question was asked, and it named the file
        // without its folder.
        QCOMPARE(Driven.Script->KindQuestions, QStringList{Name});
        QCOMPARE(Driven.Script->KindSuggestions, std::vector<DocumentKind>{Suggested});
        QCOMPARE(Driven.Errors, QStringList());
        if (!Answer) {
            // Cancelling is no error: the earlier document, its label and its lines all stay, and
            // the remaining checks do not apply.
            QCOMPARE(Form.LoadedFileName, Before);
            QCOMPARE(Form.lblFileName->text(), QStringLiteral("Current file: T.BEFORE"));
            QVERIFY(Form.DisplayLines() == Earlier);
            return;
        }
        QCOMPARE(Form.LoadedFileName, Path);
        QCOMPARE(Form.Document().Kind(), *Answer);
        QVERIFY(Form.DisplayLines() == Lines);
    }

    // An object file read as such by the user's word converts, and the
    // proposed name carries the prefix of the other variant.
    void objectFileOfNoKitNameConverts() {
        const VOByteArray Bytes = ObjectFile(BaseVariant);
        const QString Path = PlaceFile(Dir, "askconvert/o.GAME", Bytes);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Driven.Script->KindAnswer = DocumentKind::Object;
        DropFiles(&Form, {Path});
        const QString Target = Dir.filePath("askconvert/out");
        Driven.Script->SaveAnswer = Target;
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{2});
        // "o.GAME" has no prefix that could be exchanged, so the converted name gets "eO." in
        // front of the whole name. The token name below has nothing to exchange either and is
        // proposed unchanged.
        QCOMPARE(Driven.Script->SaveRequests[0].FileName, QStringLiteral("eO.o.GAME"));
        QCOMPARE(Driven.Script->SaveRequests[1].FileName, QStringLiteral("o.GAME"));
        VOByteArray Expected;
        Convert(Expected, Bytes, BaseVariant);
        VOByteArray TokenExpected;
        Tokenise(TokenExpected, Form.DisplayLines());
        // The token file was written last, over the converted one.
        QVERIFY(ReadBytes(Target) == TokenExpected);
        // The earlier converted file was overwritten, so it is made again under another name. That
        // it still equals Convert of the original bytes also shows that converting does not
        // replace the loaded document.
        Driven.Script->SaveAnswer = Dir.filePath("askconvert/eO.o.GAME");
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        QVERIFY(ReadBytes(Driven.Script->SaveAnswer) == Expected);
    }

    // A disc image lists its files beside the display and loads the first
    // kit file; picking another decodes it by its catalogue name.
    void discImageListsItsFilesAndPickingOneDecodesIt() {
        const VOByteArray Image = tools::MakeDiscImage(DiscFiles(), {false, 40, "TESTS", true});
        const QString Path = PlaceFile(Dir, "disc/GAMES.ssd", Image);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        // isVisible() is true only for widgets whose window is shown, so the visibility checks
        // below need the form on screen.
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        DropFiles(&Form, {Path});
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(Part<ImageList>(Form)->isVisible());
        QVERIFY(Form.OutputDisplay->isVisible());
        QStringList Shown;
        for (int Row = 0; Row < Part<ImageList>(Form)->lstImageFiles->topLevelItemCount(); ++Row)
            Shown.append(Part<ImageList>(Form)->lstImageFiles->topLevelItem(Row)->text(0));
        // The rows come in the list's own order, so they are sorted before comparing. Sorting goes
        // by character code: "$" comes before the letters, and capitals before small letters,
        // which puts "$.eO.GAME" after "$.NOTES".
        Shown.sort();
        QCOMPARE(Shown, (QStringList{"$.BLOB", "$.NOTES", "$.eO.GAME", "O.GAME", "T.LEVEL/1"}));
        QVERIFY(!Part<ImageList>(Form)->lblImageProblems->isVisible());
        // The first file of a kit kind in catalogue order is loaded.
        QVERIFY(Form.LoadedFileName.startsWith(Path + ":"));
        // A file of an image is called by the image's path, a colon and its disc name. Skipping
        // the path and one character leaves the disc name, which must be the row marked as
        // current.
        QCOMPARE(Part<ImageList>(Form)->lstImageFiles->currentItem()->text(0),
                 Form.LoadedFileName.mid(Path.size() + 1));

        // One row for each kind a disc name or the bytes can settle. "$.NOTES" has no kit prefix
        // and loads as a listing because its bytes are text.
        const struct {
            const char* Row;
            DocumentKind Kind;
            Listing Lines;
        } Picks[] = {
            {"O.GAME", DocumentKind::Object,
             Decompile(tools::MakeSampleGame(BaseVariant), BaseVariant, true)},
            {"$.eO.GAME", DocumentKind::EObject,
             Decompile(tools::MakeSampleGame(EVariant), EVariant, true)},
            {"T.LEVEL/1", DocumentKind::Token, Detokenise(SampleTokenFile())},
            {"$.NOTES", DocumentKind::Listing, Listing{"Author: ME", "NAME Notes"}},
        };
        for (const auto& Pick : Picks) {
            QVERIFY2(PickListRow(Form, Pick.Row), Pick.Row);
            QCOMPARE(Driven.Errors, QStringList());
            QCOMPARE(Form.LoadedFileName, Path + ":" + Pick.Row);
            QCOMPARE(Form.lblFileName->text(),
                     QStringLiteral("Current file: GAMES.ssd:") + Pick.Row);
            QCOMPARE(Form.Document().Kind(), Pick.Kind);
            QVERIFY2(Form.DisplayLines() == Pick.Lines, Pick.Row);
        }
        // Saves are proposed beside the image, a slash in the disc name
        // made harmless.
        QVERIFY(PickListRow(Form, "T.LEVEL/1"));
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        QCOMPARE(Driven.Script->SaveRequests.back().Folder, Dir.filePath("disc/"));
        QCOMPARE(Driven.Script->SaveRequests.back().FileName, QStringLiteral("T.LEVEL_1.txt"));

        // A file of no kind is asked about; cancelling keeps what was loaded.
        QVERIFY(PickListRow(Form, "$.BLOB"));
        // This is the only question of the whole test, so none of the files picked before it was
        // asked about.
        QCOMPARE(Driven.Script->KindQuestions, QStringList{"GAMES.ssd:$.BLOB"});
        QCOMPARE(Form.LoadedFileName, Path + ":T.LEVEL/1");
        // The selection goes back to the file still loaded, so the list and the display do not
        // disagree after a cancelled pick.
        QCOMPARE(Part<ImageList>(Form)->lstImageFiles->currentItem()->text(0),
                 QStringLiteral("T.LEVEL/1"));

        // Loading a host file closes the image.
        DropFiles(&Form, {PlaceFile(Dir, "disc/T.HOST", SampleTokenFile())});
        QVERIFY(!Part<ImageList>(Form)->isVisible());
    }

    // A damaged catalogue is shown with its problems; what can be read is.
    void imageProblemsAreShown() {
        VOByteArray Image = tools::MakeDiscImage(DiscFiles(), {false, 40, "TESTS", true});
        // The file with the highest start sector lies last in the image, so cutting the image
        // inside it leaves the other files whole. The entry is returned by value because the
        // catalogue it comes from ends with the lambda.
        const disk::CatalogueEntry Last = [&] {
            const disk::Catalogue Cat = disk::ReadCatalogue(Image, disk::ImageLayout::SingleSided);
            return *std::max_element(
                Cat.Entries.begin(), Cat.Entries.end(),
                [](const auto& A, const auto& B) { return A.StartSector < B.StartSector; });
        }();
        // The start sector times the sector size is where the file begins, so two of its bytes
        // remain. The catalogue still gives the old length, which is the problem the list has to
        // show.
        Image.resize(Last.StartSector * disk::SectorSize + 2);
        const QString Path = PlaceFile(Dir, "damaged/BAD.SSD", Image);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        DropFiles(&Form, {Path});
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(Part<ImageList>(Form)->lblImageProblems->isVisible());
        QVERIFY2(
            Part<ImageList>(Form)->lblImageProblems->text().contains("runs past the image end"),
            qPrintable(Part<ImageList>(Form)->lblImageProblems->text()));
        // Which file lies last depends on how the image is laid out. Should it be one whose name
        // tells no kind, this answer lets the load go on.
        Driven.Script->KindAnswer = DocumentKind::Token;
        QVERIFY(PickListRow(Form, QString::fromStdString(Last.FullName())));
        QCOMPARE(Form.LoadedData.size(), std::size_t{2});
        // A file cut short still loads with the bytes there are, here two; the status message is
        // what tells the user that some are missing.
        QVERIFY2(Form.Status().Message.contains("The image ends"),
                 qPrintable(Form.Status().Message));
    }

    // vodecoder FILE: a host file, or IMAGE:SIDE:NAME on a double-sided image.
    void fileArgumentIsOpened() {
        // The first argument is the program's own name, so a list with nothing after it names no
        // file. Of several files the first is opened and the others are handed back as ignored.
        QCOMPARE(ParseStartArguments({"vodecoder"}).File, QString());
        const StartArguments Two = ParseStartArguments({"vodecoder", "a", "b"});
        QCOMPARE(Two.File, QStringLiteral("a"));
        QCOMPARE(Two.Ignored, QStringList{"b"});

        const QString Host = PlaceFile(Dir, "args/eO.GAME", ObjectFile(EVariant));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.RunCommand([&] { Form.OpenPath(ParseStartArguments({"vodecoder", Host}).File); });
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Form.LoadedFileName, Host);
        QVERIFY(Form.DisplayLines() == Decompile(ObjectFile(EVariant), EVariant, true));

        std::vector<tools::DiscFile> Files = DiscFiles();
        Files[1].Side = 1; // $.eO.GAME on side 1
        Files[2].Side = 1;
        const VOByteArray Image = tools::MakeDiscImage(Files, {true, 40, "BOTH", true});
        const QString Path = PlaceFile(Dir, "args/GAMES.dsd", Image);
        // The reference gives a side but no directory. The file is found in "$", as the full name
        // compared below shows.
        const QString Ref = Path + ":1:eO.GAME";
        Form.RunCommand([&] { Form.OpenPath(ParseStartArguments({"vodecoder", Ref}).File); });
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Form.LoadedFileName, Path + ":1:$.eO.GAME");
        QCOMPARE(Form.Document().Kind(), DocumentKind::EObject);
        QVERIFY(Form.DisplayLines() == Decompile(tools::MakeSampleGame(EVariant), EVariant, true));
        // Each side under its heading.
        QVERIFY(!Part<ImageList>(Form)
                     ->lstImageFiles->findItems("Side 1", Qt::MatchStartsWith)
                     .isEmpty());

        // The name is right but the side is wrong, since the file was moved to side 1. The error
        // must come up, and the file loaded from side 1 must stay.
        Form.RunCommand([&] { Form.OpenPath(Path + ":0:eO.GAME"); });
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Driven.Errors.size(), 1);
        QCOMPARE(Driven.Errors[0], "No file \"eO.GAME\" in the disc image \"" + Path + "\"");
        QCOMPARE(Form.LoadedFileName, Path + ":1:$.eO.GAME");
    }

    // A named pipe, a folder and a file over the read limit are refused
    // before a byte is read: no wait, the document and display as they were.
    void specialAndOversizedFilesAreRefused_data() {
        // Each sort of refused file comes under a kit name, and the pipe and the large file under
        // an image name too, because images must be held to the same checks. The reason is both
        // the text expected in the error and what tells the test which file to create.
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("named pipe") << "O.PIPE"
                                    << "named pipe";
        QTest::newRow("named pipe as image") << "PIPE.ssd"
                                             << "named pipe";
        QTest::newRow("folder") << "T.FOLDER"
                                << "folder";
        QTest::newRow("2 GiB sparse file") << "O.HUGE"
                                           << "the file is 2 GiB, more than the 16 MiB";
        // This row looks for another part of the message: the variable by which the limit can be
        // raised.
        QTest::newRow("2 GiB sparse image") << "HUGE.dsd"
                                            << "VO_MAX_FILE_SIZE";
    }

    void specialAndOversizedFilesAreRefused() {
        QFETCH(QString, Name);
        QFETCH(QString, Reason);
        const QString Good = PlaceFile(Dir, "special/T.GOOD", SampleTokenFile());
        const QString Path = Dir.filePath("special/" + Name);
        if (!QFileInfo::exists(Path)) {
            if (Reason == "named pipe")
                QCOMPARE(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
            else if (Reason == "folder")
                QVERIFY(QDir().mkpath(Path));
            else {
                // Setting the length without writing gives a file of 2 << 30 = 2147483648 bytes,
                // which is 2 GiB, that takes next to no space where the file system allows holes.
                // The shift is done in 64 bits because the result does not fit a 32-bit int.
                QFile Sparse(Path);
                QVERIFY(Sparse.open(QIODevice::WriteOnly) && Sparse.resize(qint64{2} << 30));
            }
        }
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Good});
        // A text that no file here would give: were the display cleared or filled again from
        // T.GOOD, the last check would show it.
        Form.OutputDisplay->setPlainText("kept");
        QElapsedTimer Timer;
        Timer.start();
        DropFiles(&Form, {Path});
        // Opening a named pipe for reading waits until something opens it for writing, which never
        // happens here. A form that tried would hang or run past these five seconds.
        QVERIFY(Timer.elapsed() < 5000);
        QCOMPARE(Driven.Errors.size(), 1);
        QVERIFY2(Driven.Errors[0].startsWith("Unable to open file \"" + Path + "\": "),
                 qPrintable(Driven.Errors[0]));
        QVERIFY2(Driven.Errors[0].contains(Reason), qPrintable(Driven.Errors[0]));
        QCOMPARE(Form.LoadedFileName, Good);
        QVERIFY(Form.LoadedData == SampleTokenFile());
        QCOMPARE(Form.lblFileName->text(), QStringLiteral("Current file: T.GOOD"));
        QCOMPARE(Form.OutputDisplay->toPlainText(), QStringLiteral("kept"));
    }

    // A listing too long for the display is refused after decoding and
    // before anything changes; one within the limit loads.
    void listingLongerThanTheDisplayShowsIsRefused() {
        VOByteArray Many = SampleTokenFile();
        // A hundred bytes of value 13 go in before the last byte, so the end of the token file
        // stays where it was and the listing grows past the limit of 100 set below.
        Many.insert(Many.end() - 1, 100, 13);
        const QString Path = PlaceFile(Dir, "long/T.LONG", Many);
        const QString Good = PlaceFile(Dir, "long/T.GOOD", SampleTokenFile());
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.SetDisplayLineLimit(100);
        DropFiles(&Form, {Good});
        Form.OutputDisplay->setPlainText("kept");
        DropFiles(&Form, {Path});
        QCOMPARE(Driven.Errors.size(), 1);
        const QString Lines = QString::number(Detokenise(Many).size());
        QCOMPARE(Driven.Errors[0], "\"" + Path + "\" gives a listing of " + Lines +
                                       " lines, more than the 100 the window shows; vo list "
                                       "prints it whole");
        QCOMPARE(Form.LoadedFileName, Good);
        QCOMPARE(Form.OutputDisplay->toPlainText(), QStringLiteral("kept"));

        // The limit itself is allowed: a listing of exactly as many lines as the limit loads, and
        // the error count stays at the one from before.
        Form.SetDisplayLineLimit(Detokenise(Many).size());
        DropFiles(&Form, {Path});
        QCOMPARE(Driven.Errors.size(), 1);
        QCOMPARE(Form.LoadedFileName, Path);
    }

    // An object file past what the machine addresses, whose handlers walk
    // more code than such a file can, is refused while Tidy Code is ticked,
    // with the document kept. One within it is tidied however its handlers
    // overlap.
    void filesTooLargeToTidyAreNotTidied() {
        // Both object files come from the same maker and differ only in the size asked for, 70 *
        // 1024 = 71680 against 400. It is therefore the size that gets the first refused, not the
        // overlapping handlers they share.
        const QString Path =
            PlaceFile(Dir, "overlap/O.OVER", tools::MakeSharedHitsObject(70 * 1024, BaseVariant));
        const QString Shared =
            PlaceFile(Dir, "overlap/O.SHARED", tools::MakeSharedHitsObject(400, BaseVariant));
        const QString Good = PlaceFile(Dir, "overlap/T.GOOD", SampleTokenFile());
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Good});
        // The refusal applies only while the box is ticked, so this makes sure of the condition
        // the test relies on.
        QVERIFY(Form.cbTidyCode->isChecked());
        DropFiles(&Form, {Path});
        QCOMPARE(Driven.Errors.size(), 1);
        QVERIFY2(Driven.Errors[0].startsWith("\"" + Path + "\": too much code to tidy"),
                 qPrintable(Driven.Errors[0]));
        QVERIFY2(Driven.Errors[0].endsWith("untick Tidy Code to show it"),
                 qPrintable(Driven.Errors[0]));
        QCOMPARE(Form.LoadedFileName, Good);

        DropFiles(&Form, {Shared});
        QCOMPARE(Driven.Errors.size(), 1);
        // Overlap must not cost a definition: the tidied listing has to show 32 of them. The error
        // count above stays at the one from the larger file.
        QCOMPARE(Form.OutputDisplay->toPlainText().count("DEFINE HITS"), 32);
    }

    // The limit is the one vo uses, raised or lowered by the same variable.
    void readLimitFollowsTheVariable() {
        const QString Path = PlaceFile(Dir, "limit/T.TWOK", VOByteArray(2048, 32));
        // The form takes its limit from the variable while it is built and keeps it: the variable
        // is gone again by the time the limit is compared. Setting it after the form is made would
        // have no effect, and leaving it set would reach the second form.
        qputenv(ReadLimitVariable.data(), "1K");
        DrivenForm Small;
        qunsetenv(ReadLimitVariable.data());
        QCOMPARE(Small.Form->FileReadLimit(), std::uint64_t{1024});
        DropFiles(Small.Form.get(), {Path});
        QCOMPARE(Small.Errors.size(), 1);
        // "1K" is 1024 bytes, so the file of 2048 is refused. The expected reason is made by
        // TooLargeReason, so the test follows any change to its wording.
        QVERIFY2(Small.Errors[0].contains(QString::fromStdString(TooLargeReason(2048, 1024))),
                 qPrintable(Small.Errors[0]));

        // The same file with the variable unset: 2048 bytes are well within the default, so only
        // the limit made the difference.
        DrivenForm Default;
        QCOMPARE(Default.Form->FileReadLimit(), DefaultReadLimit);
        DropFiles(Default.Form.get(), {Path});
        QCOMPARE(Default.Errors, QStringList());
        QCOMPARE(Default.Form->LoadedFileName, Path);
    }
};

// The tests use widgets, so this main sets up a full QApplication. The class is defined in a
// source file, which is why its generated meta-object code is included below; that has to stay
// after the class.
QTEST_MAIN(DocumentsTest)
#include "Documents_test.moc"
