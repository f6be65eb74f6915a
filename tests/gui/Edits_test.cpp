// Edits in the display are never lost without a word: the caption marks
// them, loading, closing and decoding again ask first, and the status bar
// says what "Convert O file" converts.
#include "GuiTestSupport.h"

#include "app/StatusField.h"

#include "app/ImageList.h"
#include "convert/Convert.h"
#include "objects/Decompile.h"
#include "tokens/TokenFile.h"
#include "tools/DiscImage.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

using namespace vo;
using namespace vo::app;
using namespace vo::app::test;

Q_DECLARE_METATYPE(vo::app::UnsavedChoice)

namespace {

const QString Caption = QStringLiteral("Vardek Olmarine File Decoder V1.00");

// Types Text at the end of the display, as a user would; "\n" is Return.
void TypeAtEnd(TVOMainForm& Form, const QString& Text) {
    Form.OutputDisplay->moveCursor(QTextCursor::End);
    const QStringList Lines = Text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(Form.OutputDisplay, Qt::Key_Return);
        QTest::keyClicks(Form.OutputDisplay, Lines[i]);
    }
}

} // namespace

class EditsTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

  private slots:
    void captionNamesTheFileAndMarksEdits() {
        const QString Path = PlaceFile(Dir, "title/T.GAME", SampleTokenFile());
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        QCOMPARE(Form.windowTitle(), Caption);
        TypeAtEnd(Form, "typed");
        QCOMPARE(Form.windowTitle(), Caption);
        Form.OutputDisplay->clear();

        DropFiles(&Form, {Path});
        QCOMPARE(Form.windowTitle(), "T.GAME - " + Caption);
        QVERIFY(!Form.HasUnsavedEdits());
        TypeAtEnd(Form, "X");
        QVERIFY(Form.HasUnsavedEdits());
        QCOMPARE(Form.windowTitle(), "T.GAME* - " + Caption);
        // Undoing the edit leaves none.
        Form.OutputDisplay->undo();
        QCOMPARE(Form.windowTitle(), "T.GAME - " + Caption);

        // Saved as text, the display is that listing file's: the caption
        // names it. A token file written from it is no more than a copy.
        TypeAtEnd(Form, "X");
        Driven.Script->SaveAnswer = Dir.filePath("title/out.txt");
        QTest::mouseClick(Form.btnSaveAsText, Qt::LeftButton);
        QCOMPARE(Form.windowTitle(), "out.txt - " + Caption);
        TypeAtEnd(Form, "Y");
        QCOMPARE(Form.windowTitle(), "out.txt* - " + Caption);
        Driven.Script->SaveAnswer = Dir.filePath("title/T.OUT");
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        QCOMPARE(Form.windowTitle(), "out.txt - " + Caption);
        QCOMPARE(Form.LoadedFileName, Dir.filePath("title/T.GAME"));
        QCOMPARE(Driven.Errors, QStringList());
    }

    // Loading another file over unsaved edits asks Save, Discard or Cancel.
    void loadingOverEditsAsksFirst_data() {
        QTest::addColumn<UnsavedChoice>("Choice");
        QTest::addColumn<bool>("SaveDialogAnswers");
        QTest::addColumn<bool>("Loads");
        QTest::newRow("cancel") << UnsavedChoice::Cancel << false << false;
        QTest::newRow("discard") << UnsavedChoice::Discard << false << true;
        QTest::newRow("save") << UnsavedChoice::Save << true << true;
        QTest::newRow("save, dialog cancelled") << UnsavedChoice::Save << false << false;
    }

    void loadingOverEditsAsksFirst() {
        QFETCH(UnsavedChoice, Choice);
        QFETCH(bool, SaveDialogAnswers);
        QFETCH(bool, Loads);
        const QString Tag = QString::fromUtf8(QTest::currentDataTag());
        const QString First = PlaceFile(Dir, "ask/" + Tag + "/T.FIRST", SampleTokenFile());
        const QString Second = PlaceFile(Dir, "ask/" + Tag + "/O.SECOND", ObjectFile(BaseVariant));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {First});
        // Loading again with nothing edited asks nothing.
        DropFiles(&Form, {First});
        QVERIFY(Driven.Script->UnsavedActions.isEmpty());

        TypeAtEnd(Form, "\n  FLIP");
        const Listing Edited = Form.DisplayLines();
        Driven.Script->UnsavedAnswer = Choice;
        const QString Saved = Dir.filePath("ask/" + Tag + "/saved.txt");
        if (SaveDialogAnswers)
            Driven.Script->SaveAnswer = Saved;
        DropFiles(&Form, {Second});

        QCOMPARE(Driven.Script->UnsavedActions, QStringList{"load \"O.SECOND\""});
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(QFileInfo::exists(Saved), SaveDialogAnswers);
        if (SaveDialogAnswers) {
            VOByteArray Text;
            for (const std::string& Line : Edited) {
                Text.insert(Text.end(), Line.begin(), Line.end());
                Text.push_back('\n');
            }
            QVERIFY(ReadBytes(Saved) == Text);
        }
        if (Loads) {
            QCOMPARE(Form.LoadedFileName, Second);
            QVERIFY(Form.DisplayLines() == Decompile(ObjectFile(BaseVariant), BaseVariant, true));
            QVERIFY(!Form.HasUnsavedEdits());
        } else {
            QCOMPARE(Form.LoadedFileName, First);
            QVERIFY(Form.DisplayLines() == Edited);
            QVERIFY(Form.HasUnsavedEdits());
        }
    }

    void closingOverEditsAsksFirst() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QVERIFY(Form.close());
        QVERIFY(Driven.Script->UnsavedActions.isEmpty());

        Form.show();
        TypeAtEnd(Form, "Author: ME");
        Driven.Script->UnsavedAnswer = UnsavedChoice::Cancel;
        QVERIFY(!Form.close());
        QVERIFY(Form.isVisible());
        QCOMPARE(Driven.Script->UnsavedActions, QStringList{"close the window"});
        QCOMPARE(Form.OutputDisplay->toPlainText(), QStringLiteral("Author: ME"));

        Driven.Script->UnsavedAnswer = UnsavedChoice::Discard;
        QVERIFY(Form.close());
        QVERIFY(!Form.isVisible());
    }

    // Picking another file of a disc image over edits asks too; cancelling
    // keeps the file loaded and its row picked.
    void pickingAnImageFileOverEditsAsksFirst() {
        const VOByteArray Image = tools::MakeDiscImage(
            {{'T', "ONE", 0, 0, SampleTokenFile()}, {'O', "TWO", 0, 0, ObjectFile(BaseVariant)}},
            {});
        const QString Path = PlaceFile(Dir, "image/EDIT.ssd", Image);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Path});
        const QString Loaded = Form.LoadedFileName;
        const QString Other = Loaded.endsWith("T.ONE") ? "O.TWO" : "T.ONE";
        TypeAtEnd(Form, "\nEDIT");
        const QString Edited = Form.OutputDisplay->toPlainText();

        QTreeWidget* List = Part<ImageList>(Form)->lstImageFiles;
        List->setCurrentItem(List->findItems(Other, Qt::MatchExactly).constFirst());
        QCOMPARE(Driven.Script->UnsavedActions, QStringList{"load \"" + Other + "\""});
        QCOMPARE(Form.LoadedFileName, Loaded);
        QCOMPARE(Form.OutputDisplay->toPlainText(), Edited);
        QVERIFY(Loaded.endsWith(List->currentItem()->text(0)));

        Driven.Script->UnsavedAnswer = UnsavedChoice::Discard;
        List->setCurrentItem(List->findItems(Other, Qt::MatchExactly).constFirst());
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Form.LoadedFileName, Path + ":" + Other);
        // Opening an image over edits asks as loading a file does.
        TypeAtEnd(Form, "\nEDIT");
        Driven.Script->UnsavedAnswer = UnsavedChoice::Cancel;
        DropFiles(&Form, {Path});
        QCOMPARE(Driven.Script->UnsavedActions.size(), 3);
        QCOMPARE(Driven.Script->UnsavedActions.back(), QStringLiteral("open \"EDIT.ssd\""));
        QCOMPARE(Form.LoadedFileName, Path + ":" + Other);
    }

    // Ticking or clearing "Tidy Code" offers to decode the object file
    // again; No puts the tick back, so that box and status bar tell what
    // the listing shown is. A token file reads the same either way, so
    // nothing is asked.
    void tidyTickOffersToDecodeAgain() {
        const VOByteArray Bytes = ObjectFile(BaseVariant);
        const QString Object = PlaceFile(Dir, "tidy/O.GAME", Bytes);
        const Listing Tidied = Decompile(Bytes, BaseVariant, true);
        const Listing Raw = Decompile(Bytes, BaseVariant, false);
        QVERIFY(Tidied != Raw);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Object});
        QVERIFY(Form.DisplayLines() == Tidied);

        const auto ClickTidy = [&] {
            QTest::mouseClick(Form.cbTidyCode, Qt::LeftButton);
            QVERIFY(WaitForLoad(Form));
        };
        ClickTidy();
        QCOMPARE(Driven.Script->DecodeAgainQuestions, QStringList{"O.GAME"});
        QVERIFY(Form.cbTidyCode->isChecked());
        QCOMPARE(Form.Status().Tidy, QStringLiteral("Tidy on"));
        QVERIFY(Act(Form, "actTidyCode")->isChecked());
        QVERIFY(Form.DisplayLines() == Tidied);

        Driven.Script->DecodeAgainAnswer = true;
        ClickTidy();
        QCOMPARE(Driven.Script->DecodeAgainQuestions.size(), 2);
        QVERIFY(!Form.cbTidyCode->isChecked());
        QCOMPARE(Form.Status().Tidy, QStringLiteral("Tidy off"));
        QVERIFY(Form.DisplayLines() == Raw);
        QVERIFY(!Form.HasUnsavedEdits());

        // Over edits, decoding again asks about them as well; cancelling
        // keeps the edits and the tick.
        TypeAtEnd(Form, "\nEDIT");
        Driven.Script->UnsavedAnswer = UnsavedChoice::Cancel;
        ClickTidy();
        QCOMPARE(Driven.Script->UnsavedActions, QStringList{"decode \"O.GAME\" again"});
        QVERIFY(Form.HasUnsavedEdits());
        QVERIFY(!Form.cbTidyCode->isChecked());
        Driven.Script->UnsavedAnswer = UnsavedChoice::Discard;
        ClickTidy();
        QVERIFY(Form.cbTidyCode->isChecked());
        QVERIFY(Form.DisplayLines() == Tidied);

        // The View menu's tick is the same box.
        Act(Form, "actTidyCode")->trigger();
        QVERIFY(WaitForLoad(Form));
        QVERIFY(!Form.cbTidyCode->isChecked());
        QVERIFY(Form.DisplayLines() == Raw);

        // For a token file the box means nothing: it takes no click, and
        // keeps its tick.
        DropFiles(&Form, {PlaceFile(Dir, "tidy/T.GAME", SampleTokenFile())});
        QVERIFY(!Form.cbTidyCode->isEnabled());
        QTest::mouseClick(Form.cbTidyCode, Qt::LeftButton);
        QVERIFY(!Form.IsLoading());
        QCOMPARE(Driven.Script->DecodeAgainQuestions.size(), 5);
        QVERIFY(!Form.cbTidyCode->isChecked());
        QCOMPARE(Driven.Errors, QStringList());
    }

    // "Convert O file" converts the loaded bytes, never the edited text, and
    // the status bar says so.
    void statusBarSaysConvertTakesTheLoadedFile() {
        const VOByteArray Bytes = ObjectFile(EVariant);
        const QString Path = PlaceFile(Dir, "convert/eO.GAME", Bytes);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        QVERIFY(Form.btnConvert->statusTip().contains("loaded file"));
        DropFiles(&Form, {Path});
        QVERIFY(!Form.Status().Message.contains("Convert"));
        Form.OutputDisplay->selectAll();
        QTest::keyClicks(Form.OutputDisplay, "Author: NOBODY");
        QVERIFY2(Form.Status().Message.contains(
                     "\"Convert O file\" converts the loaded file as it was read"),
                 qPrintable(Form.Status().Message));

        const QString Target = Dir.filePath("convert/O.GAME");
        Driven.Script->SaveAnswer = Target;
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        VOByteArray Expected;
        Convert(Expected, Bytes, EVariant);
        QVERIFY(ReadBytes(Target) == Expected);
        QVERIFY2(Form.Status().Message.contains("the edits in the display are not in it"),
                 qPrintable(Form.Status().Message));
        QVERIFY(Form.HasUnsavedEdits());
    }
};

QTEST_MAIN(EditsTest)
#include "Edits_test.moc"
