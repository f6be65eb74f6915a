// Names of your own and the object file they compile into: Rename Label
// renames a label everywhere in one step Undo takes back, refusing a name
// already used or one the listing cannot hold; Save Object File compiles
// the listing shown, renamed labels and all, and writes it.
#include "GuiTestSupport.h"

#include "common/ListingText.h"
#include "compile/Compile.h"
#include "disk/Catalogue.h"
#include "objects/Decompile.h"
#include "tools/DiscImage.h"
#include "tools/SampleGame.h"

#include <QFileInfo>
#include <QTest>
#include <QTextBlock>

using namespace vo;
using namespace vo::app;
using namespace vo::app::test;

namespace {

// Lines with every whole-word use of Old given as New instead.
Listing Renamed(Listing Lines, const std::string& Old, const std::string& New) {
    for (std::string& Line : Lines)
        for (std::size_t At = Line.find(Old); At != std::string::npos; At = Line.find(Old, At))
            Line.replace(At, Old.size(), New);
    return Lines;
}

} // namespace

class LabelsTest : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;

    void Open(DrivenForm& Driven, const QString& Path) {
        Driven.Form->show();
        QVERIFY(QTest::qWaitForWindowActive(Driven.Form.get()));
        DropFiles(Driven.Form.get(), {Path});
        QCOMPARE(Driven.Errors, QStringList());
    }

  private slots:
    // F2 on a GOTO renames its label on the LABEL line and every GOTO
    // naming it; one Undo takes it all back. A name already used, or one
    // the listing cannot hold, is refused and nothing changes.
    void renameLabelEverywhere() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Open(Driven, PlaceFile(Dir, "rename/O.GAME", tools::MakeSampleGame(BaseVariant)));
        const Listing Before = Form.DisplayLines();
        QVERIFY(LineOf(Form, "GOTO Label00F0") > 0);

        PutCursorOn(Form, LineOf(Form, "GOTO Label00F0"));
        Driven.Script->RenameAnswer = "TopOfLoop";
        QTest::keyClick(Form.OutputDisplay, Qt::Key_F2);
        QCOMPARE(Driven.Script->RenameQuestions, QStringList{"Label00F0"});
        QVERIFY(Form.DisplayLines() == Renamed(Before, "Label00F0", "TopOfLoop"));
        QVERIFY(Form.DisplayLines() != Before);
        QVERIFY(Form.HasUnsavedEdits());
        QVERIFY2(Form.Status().Message.startsWith("Renamed the label Label00F0 to TopOfLoop"),
                 qPrintable(Form.Status().Message));
        Act(Form, "actUndo")->trigger();
        QVERIFY(Form.DisplayLines() == Before);
        Act(Form, "actRedo")->trigger();
        QVERIFY(Form.DisplayLines() == Renamed(Before, "Label00F0", "TopOfLoop"));

        const Listing Now = Form.DisplayLines();
        const struct {
            const char* Answer;
            const char* Says;
        } Refused[] = {
            {"Label014B", "uses the label Label014B already"},
            {"label014b", "uses the label Label014B already"},
            {"Top Loop", "one word"},
            {"Label0200", "stands for the offset"},
        };
        for (const auto& C : Refused) {
            PutCursorOn(Form, LineOf(Form, "LABEL TopOfLoop"));
            Driven.Script->RenameAnswer = C.Answer;
            Act(Form, "actRenameLabel")->trigger();
            QVERIFY2(Form.Status().Message.contains(C.Says), qPrintable(Form.Status().Message));
            QVERIFY(Form.DisplayLines() == Now);
        }
        // A line that names no label has nothing to rename.
        PutCursorOn(Form, 0);
        const qsizetype Asked = Driven.Script->RenameQuestions.size();
        Act(Form, "actRenameLabel")->trigger();
        QCOMPARE(Driven.Script->RenameQuestions.size(), Asked);
        QVERIFY(Form.Status().Message.contains("no LABEL or GOTO"));
    }

    // Save Object File compiles the listing shown against the object file
    // loaded, with its labels as renamed, proposing the image's entry it
    // came from; the file written is the one loaded, byte for byte.
    void saveObjectFileOfTheObjectLoaded() {
        const VOByteArray Game = tools::MakeSampleGame(EVariant);
        const QString Image = PlaceFile(Dir, "object/GAMES.ssd",
                                        tools::MakeDiscImage({{'$', "eO.GAME", 0, 0, Game}}, {}));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Open(Driven, Image);
        const Listing Before = Form.DisplayLines();
        const CompileResult Expected =
            CompileListing(Before, Variant::E, CompileBase{Game, Variant::E});
        QVERIFY(Expected.Ok());

        PutCursorOn(Form, LineOf(Form, "LABEL Label00F0"));
        Driven.Script->RenameAnswer = "Walk";
        Act(Form, "actRenameLabel")->trigger();
        const QString Copy = Dir.filePath("object/eO.COPY");
        Driven.Script->SaveAnswer = Copy;
        Act(Form, "actSaveObject")->trigger();
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(Driven.Script->VariantQuestions.isEmpty());
        QCOMPARE(Driven.Script->SaveRequests.back().FileName,
                 QStringLiteral("GAMES.ssd:$.eO.GAME"));
        QVERIFY(ReadBytes(Copy) == Expected.Bytes);
        QVERIFY(ReadBytes(Copy) == Game);
        QVERIFY2(Form.Status().Message.startsWith("Saved the listing compiled as the object file"),
                 qPrintable(Form.Status().Message));

        // Into the image, as proposed: its file replaced once the user says
        // so, with the listing's bytes (an edit shows the bytes are new).
        QTextCursor Edit(
            Form.OutputDisplay->document()->findBlockByNumber(LineOf(Form, "SCORE(10)")));
        Edit.movePosition(QTextCursor::EndOfBlock);
        Edit.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, 3);
        Edit.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 2);
        Edit.insertText("20");
        const Listing Changed = Form.DisplayLines();
        QVERIFY(Changed != Before);
        Driven.Script->SaveAnswer = QFileInfo(Image).absolutePath() + "/GAMES.ssd:$.eO.GAME";
        Driven.Script->ReplaceAnswer = true;
        Act(Form, "actSaveObject")->trigger();
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Driven.Script->ReplaceQuestions.size(), 1);
        const VOByteArray Written = ReadBytes(Image);
        const disk::Catalogue Catalogue =
            disk::ReadCatalogue(Written, disk::ImageLayout::SingleSided);
        const disk::CatalogueEntry* Entry = disk::FindEntry(Catalogue, "$.eO.GAME");
        QVERIFY(Entry != nullptr);
        const VOByteArray Compiled =
            CompileListing(Changed, Variant::E, CompileBase{Game, Variant::E}).Bytes;
        QVERIFY(!Compiled.empty() && Compiled != Game);
        QVERIFY(disk::ReadEntryData(Written, disk::ImageLayout::SingleSided, *Entry) == Compiled);
    }

    // A listing loaded from text asks for the variant; what stops the
    // compile is marked and listed, and nothing is written.
    void saveObjectFileOfAListing() {
        Listing Lines =
            DecodeObject(tools::MakeSampleGame(BaseVariant), Variant::Base, {.Tidy = true}).Lines;
        const QString Path =
            PlaceFile(Dir, "listing/O.GAME.txt", TextBytes(WriteListingText(Lines)));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Open(Driven, Path);

        // Cancelling the question writes nothing and asks no more.
        Act(Form, "actSaveObject")->trigger();
        QCOMPARE(Driven.Script->VariantQuestions, QStringList{"O.GAME.txt"});
        QVERIFY(Driven.Script->SaveRequests.empty());

        Driven.Script->VariantAnswer = Variant::E;
        const QString Target = Dir.filePath("listing/eO.GAME");
        Driven.Script->SaveAnswer = Target;
        Act(Form, "actSaveObject")->trigger();
        QCOMPARE(Driven.Script->SaveRequests.back().FileName, QStringLiteral("eO.GAME"));
        QVERIFY(ReadBytes(Target) == CompileListing(Lines, Variant::E).Bytes);

        // A jump to a label no line places.
        const int Jump = LineOf(Form, "GOTO Label00F0");
        PutCursorOn(Form, Jump);
        QTextCursor Edit = Form.OutputDisplay->textCursor();
        Edit.movePosition(QTextCursor::EndOfBlock);
        Edit.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
        Edit.insertText("Nowhere");
        const QString Broken = Dir.filePath("listing/eO.BROKEN");
        Driven.Script->SaveAnswer = Broken;
        Act(Form, "actSaveObject")->trigger();
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(!QFileInfo::exists(Broken));
        QCOMPARE(Form.OutputDisplay->FindingLines(), std::vector<int>{Jump});
        QVERIFY2(Form.Status().Message.startsWith("Nothing written to"),
                 qPrintable(Form.Status().Message));
        const QStringList Kept = Form.MessagesKept();
        QVERIFY2(Kept.back().startsWith(QStringLiteral("line %1: ").arg(Jump + 1)),
                 qPrintable(Kept.back()));
        QVERIFY(Kept.back().contains("Nowhere"));
    }
};

QTEST_MAIN(LabelsTest)
#include "Labels_test.moc"
