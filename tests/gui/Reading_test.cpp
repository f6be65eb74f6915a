// Reading a listing in the window as one reads code: following jumps and
// coming back, the lines that jump to a label, the outline, the IF block
// around the cursor, folds, the file offset beside each line, and going to
// a label or offset. On the sample game, tidied and raw.
#include "GuiTestSupport.h"

#include "app/FindBar.h"
#include "app/JumpList.h"
#include "app/OutlinePane.h"
#include "app/StatusField.h"
#include "objects/ListingPlaces.h"
#include "tools/SampleGame.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace vo;
using namespace vo::app;
using namespace vo::app::test;

namespace {

// The first line at or after From that holds Text, or -1.

// Where line Line is drawn in the display's viewport.
QPoint PointOf(const TVOMainForm& Form, int Line) {
    return Form.OutputDisplay
        ->cursorRect(QTextCursor(Form.OutputDisplay->document()->findBlockByNumber(Line)))
        .center();
}

int VisibleLines(const TVOMainForm& Form) {
    int Count = 0;
    for (QTextBlock Block = Form.OutputDisplay->document()->firstBlock(); Block.isValid();
         Block = Block.next())
        Count += Block.isVisible() ? 1 : 0;
    return Count;
}

} // namespace

class ReadingTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    // A shown, active window with the sample game loaded, tidied or raw.
    void Open(DrivenForm& Driven, bool Tidy) {
        TVOMainForm& Form = *Driven.Form;
        Form.cbTidyCode->setChecked(Tidy);
        Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        DropFiles(&Form, {PlaceFile(Dir, "O.GAME", tools::MakeSampleGame(BaseVariant))});
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(Form.OutputDisplay->blockCount() > 100);
    }

  private slots:
    // F12 or Ctrl+click on a GOTO goes to its label; Alt+Left and
    // Alt+Right go back and forward through the places visited.
    void followBackAndForward() {
        DrivenForm Driven;
        Open(Driven, true);
        TVOMainForm& Form = *Driven.Form;
        const int Loop = LineOf(Form, "IF CHANCE(12.5%) GOTO Label00F0");
        const int Top = LineOf(Form, "LABEL Label00F0");
        const int KeyLoop = LineOf(Form, "IF KEY GOTO Label014B");
        const int KeyTop = LineOf(Form, "LABEL Label014B");
        QVERIFY(Loop > Top && Top > 0 && KeyLoop > KeyTop && KeyTop > Loop);
        QVERIFY(!Act(Form, "actBack")->isEnabled());

        PutCursorOn(Form, Loop);
        QTest::keyClick(&Form, Qt::Key_F12);
        QCOMPARE(CursorLine(Form), Top);
        QCOMPARE(Form.OutputDisplay->LandedLine(), Top);
        QVERIFY(Act(Form, "actBack")->isEnabled());

        Form.OutputDisplay->GoToLine(KeyLoop);
        QTest::mouseClick(Form.OutputDisplay->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          PointOf(Form, KeyLoop));
        QCOMPARE(CursorLine(Form), KeyTop);

        QTest::keySequence(&Form, QKeySequence::Back);
        QCOMPARE(CursorLine(Form), KeyLoop);
        QTest::keySequence(&Form, QKeySequence::Back);
        QCOMPARE(CursorLine(Form), Loop);
        QVERIFY(!Act(Form, "actBack")->isEnabled());
        QTest::keySequence(&Form, QKeySequence::Forward);
        QCOMPARE(CursorLine(Form), KeyLoop);
        QTest::keySequence(&Form, QKeySequence::Forward);
        QCOMPARE(CursorLine(Form), KeyTop);
        QVERIFY(!Act(Form, "actForward")->isEnabled());
        QTest::keySequence(&Form, QKeySequence::Back);
        QCOMPARE(CursorLine(Form), KeyLoop);
        QVERIFY(Act(Form, "actForward")->isEnabled());
        // Following again forgets the way forward.
        QTest::keyClick(&Form, Qt::Key_F12);
        QCOMPARE(CursorLine(Form), KeyTop);
        QVERIFY(!Act(Form, "actForward")->isEnabled());

        // A line with no jump stays where it is and says so.
        PutCursorOn(Form, Top + 2);
        QTest::keyClick(&Form, Qt::Key_F12);
        QCOMPARE(CursorLine(Form), Top + 2);
        QVERIFY2(Form.Status().Message.contains("no GOTO"), qPrintable(Form.Status().Message));
    }

    // In the raw listing a jump names an offset and goes to the statement
    // there.
    void followInTheRawListing() {
        DrivenForm Driven;
        Open(Driven, false);
        TVOMainForm& Form = *Driven.Form;
        PutCursorOn(Form, LineOf(Form, "0102: GOTO 0x0108"));
        QTest::keyClick(&Form, Qt::Key_F12);
        QCOMPARE(CursorLine(Form), LineOf(Form, "0108: IF NOT KEY"));
        PutCursorOn(Form, LineOf(Form, "012B: IF CHANCE(12.5%) GOTO 0x00F0"));
        Act(Form, "actFollowJump")->trigger();
        QCOMPARE(CursorLine(Form), LineOf(Form, "00F0: IF NOT EASTOF"));
    }

    // Shift+F12 on a label lists the lines that jump to it; picking one
    // goes there, and Back returns to the label.
    void jumpsHereList() {
        DrivenForm Driven;
        Open(Driven, true);
        TVOMainForm& Form = *Driven.Form;
        const int Top = LineOf(Form, "LABEL Label00F0");
        const int Loop = LineOf(Form, "IF CHANCE(12.5%) GOTO Label00F0");
        PutCursorOn(Form, Top);
        QTest::keyClick(&Form, Qt::Key_F12, Qt::ShiftModifier);
        QVERIFY(Part<QDockWidget>(Form, "JumpsDock")->isVisible());
        QCOMPARE(Part<JumpList>(Form)->ListedLines(), std::vector<int>{Loop});
        QVERIFY2(Part<JumpList>(Form)->lblJumpsTitle->text().contains("Label00F0"),
                 qPrintable(Part<JumpList>(Form)->lblJumpsTitle->text()));
        QListWidget* List = Part<JumpList>(Form)->lstJumps;
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                          List->visualItemRect(List->item(0)).center());
        QCOMPARE(CursorLine(Form), Loop);
        QTest::keySequence(&Form, QKeySequence::Back);
        QCOMPARE(CursorLine(Form), Top);

        // A line that is no place a jump names lists nothing new.
        PutCursorOn(Form, LineOf(Form, "ENDIF"));
        Act(Form, "actJumpsHere")->trigger();
        QCOMPARE(Part<JumpList>(Form)->ListedLines(), std::vector<int>{Loop});
        QVERIFY2(Form.Status().Message.contains("no label or statement"),
                 qPrintable(Form.Status().Message));

        // In the raw listing, a statement is named by its offset.
        DrivenForm Raw;
        Open(Raw, false);
        PutCursorOn(*Raw.Form, LineOf(*Raw.Form, "00F0: IF NOT EASTOF"));
        Act(*Raw.Form, "actJumpsHere")->trigger();
        QCOMPARE(Part<JumpList>(*Raw.Form)->ListedLines(),
                 std::vector<int>{LineOf(*Raw.Form, "012B: IF CHANCE(12.5%) GOTO 0x00F0")});
        // Each jump is listed by its statement's offset and text.
        QListWidget* RawList = Part<JumpList>(*Raw.Form)->lstJumps;
        QCOMPARE(RawList->item(0)->text(), QStringLiteral("0x012B: IF CHANCE(12.5%) GOTO 0x00F0"));
    }

    // The machine's view: beside each statement's offset, its machine
    // address (the load base of the file's variant and the offset) and its
    // bytes, each a View toggle kept for the next start; Go to takes the
    // address as $5BB0.
    void machineAddressesAndBytes() {
        const QString Settings = Dir.filePath("machine/settings.ini");
        const VOByteArray Bytes = tools::MakeSampleGame(EVariant);
        const QString Path = PlaceFile(Dir, "machine/eO.GAME", Bytes);
        {
            DrivenForm Driven(Settings);
            TVOMainForm& Form = *Driven.Form;
            Form.cbTidyCode->setChecked(false);
            Form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&Form));
            DropFiles(&Form, {Path});
            ListingEditor* Editor = Form.OutputDisplay;
            const int Loop = LineOf(Form, "00F0: ");
            const int Next = LineOf(Form, ": ", Loop + 1);
            QVERIFY(Loop > 0 && Next > Loop);
            const std::int64_t NextOffset = Editor->LineOffset(Next);
            QCOMPARE(Editor->MachineText(Loop), QString());
            const int Narrow = Editor->LineNumberAreaWidth();

            Act(Form, "actShowAddresses")->trigger();
            QCOMPARE(Editor->MachineText(Loop), QStringLiteral("$4A80")); // 0x4990 + 0x00F0
            QCOMPARE(Editor->MachineText(0), QString());                  // the author line
            Act(Form, "actShowBytes")->trigger();
            QStringList Hex;
            for (std::int64_t i = 0xF0; i < std::min<std::int64_t>(NextOffset, 0xF0 + 6); ++i)
                Hex.append(QString::number(Bytes[static_cast<std::size_t>(i)], 16)
                               .toUpper()
                               .rightJustified(2, '0'));
            QString Expected = Hex.join(' ');
            if (NextOffset - 0xF0 > 6)
                Expected += '+';
            QCOMPARE(Editor->MachineText(Loop), "$4A80 " + Expected);
            QVERIFY(Editor->LineNumberAreaWidth() > Narrow);

            Driven.Script->GoToAnswer = "$4A80";
            Act(Form, "actGoTo")->trigger();
            QCOMPARE(CursorLine(Form), Loop);
            Driven.Script->GoToAnswer = "$0100"; // below the load base
            Act(Form, "actGoTo")->trigger();
            QCOMPARE(CursorLine(Form), Loop);
            QVERIFY2(Form.Status().Message.contains("machine address"),
                     qPrintable(Form.Status().Message));
            QVERIFY(Form.close());
        }
        DrivenForm Driven(Settings);
        TVOMainForm& Form = *Driven.Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QVERIFY(Act(Form, "actShowAddresses")->isChecked());
        QVERIFY(Act(Form, "actShowBytes")->isChecked());
        // A token file has no addresses or bytes to show.
        DropFiles(&Form, {PlaceFile(Dir, "machine/T.GAME", SampleTokenFile())});
        for (int Line = 0; Line < Form.OutputDisplay->blockCount(); ++Line)
            QCOMPARE(Form.OutputDisplay->MachineText(Line), QString());
    }

    // The outline lists the characters with their handlers, follows the
    // cursor, takes the reader to a handler, and follows edits.
    void outlineFollowsTheCursorAndLeads() {
        DrivenForm Driven;
        Open(Driven, true);
        TVOMainForm& Form = *Driven.Form;
        OutlinePane* Tree = Part<OutlinePane>(Form);
        QVERIFY(Part<QDockWidget>(Form, "OutlineDock")->isVisible());
        // The sample game's six characters with handlers; the other slots
        // show on asking.
        QCOMPARE(Tree->topLevelItemCount(), 6);
        QTreeWidgetItem* First = Tree->topLevelItem(0);
        QCOMPARE(First->text(0), QStringLiteral("Character0"));
        QCOMPARE(First->childCount(), 2);
        QVERIFY(First->child(0)->text(0).startsWith("ACTION"));
        QVERIFY(First->child(1)->text(0).startsWith("HITS"));

        const int Second = LineOf(Form, "NAME Character1");
        const int Hits = LineOf(Form, "DEFINE HITS", Second);
        PutCursorOn(Form, Hits + 2);
        QVERIFY(Tree->currentItem() != nullptr);
        QVERIFY(Tree->currentItem()->text(0).startsWith("HITS"));
        QCOMPARE(Tree->currentItem()->parent()->text(0), QStringLiteral("Character1"));

        const QList<QTreeWidgetItem*> Named = Tree->findItems("Character4", Qt::MatchExactly);
        QCOMPARE(Named.size(), 1);
        QTreeWidgetItem* Action = Named.front()->child(0);
        QVERIFY(Action->text(0).startsWith("ACTION"));
        Tree->scrollToItem(Action);
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {},
                          Tree->visualItemRect(Action).center());
        const int Fifth = LineOf(Form, "NAME Character4");
        QCOMPARE(CursorLine(Form), LineOf(Form, "DEFINE ACTION", Fifth));
        QCOMPARE(Form.OutputDisplay->LandedLine(), CursorLine(Form));
        QTest::keySequence(&Form, QKeySequence::Back);
        QCOMPARE(CursorLine(Form), Hits + 2);

        Form.OutputDisplay->moveCursor(QTextCursor::End);
        QTest::keyClick(Form.OutputDisplay, Qt::Key_Return);
        QTest::keyClicks(Form.OutputDisplay, "NAME Added");
        QTest::keyClick(Form.OutputDisplay, Qt::Key_Return);
        QTest::keyClicks(Form.OutputDisplay, "DEFINE ACTION");
        QTRY_COMPARE(Tree->topLevelItemCount(), 7);
        QCOMPARE(Tree->currentItem()->parent()->text(0), QStringLiteral("Added"));
    }

    // The IF, ELSE and ENDIF of the block around the cursor are marked
    // together.
    void blockUnderTheCursorIsMarked() {
        DrivenForm Driven;
        Open(Driven, true);
        TVOMainForm& Form = *Driven.Form;
        const int If = LineOf(Form, "IF NORTHOF");
        const int Else = LineOf(Form, "ELSE", If);
        const int EndIf = LineOf(Form, "ENDIF", If);
        for (const int Line : {If, If + 1, Else, Else + 1, EndIf}) {
            PutCursorOn(Form, Line);
            QCOMPARE(Form.OutputDisplay->BlockLines(), (std::vector<int>{If, Else, EndIf}));
        }
        PutCursorOn(Form, LineOf(Form, "IF CHANCE(12.5%) GOTO"));
        QVERIFY(Form.OutputDisplay->BlockLines().empty());
        // The marks are drawn as whole lines behind the text.
        PutCursorOn(Form, If + 1);
        int Marked = 0;
        for (const QTextEdit::ExtraSelection& Mark : Form.OutputDisplay->extraSelections())
            Marked += Mark.format.property(QTextFormat::FullWidthSelection).toBool() ? 1 : 0;
        QCOMPARE(Marked, 3);
    }

    // A block, a handler or a character folds and unfolds, by menu or by
    // its mark in the margin; whatever the cursor goes to opens.
    void blocksAndCharactersFold() {
        DrivenForm Driven;
        Open(Driven, true);
        TVOMainForm& Form = *Driven.Form;
        ListingEditor* Editor = Form.OutputDisplay;
        const int Lines = Editor->blockCount();
        const int If = LineOf(Form, "IF NORTHOF");
        const int EndIf = LineOf(Form, "ENDIF", If);
        const int Range = Editor->verticalScrollBar()->maximum();

        PutCursorOn(Form, If + 1);
        QTest::keyClick(&Form, Qt::Key_BracketLeft, Qt::ControlModifier);
        QVERIFY(Editor->IsFolded(If));
        for (int Line = If + 1; Line <= EndIf; ++Line)
            QVERIFY(!Editor->document()->findBlockByNumber(Line).isVisible());
        QVERIFY(Editor->document()->findBlockByNumber(EndIf + 1).isVisible());
        QCOMPARE(CursorLine(Form), If);
        QTRY_COMPARE(Editor->verticalScrollBar()->maximum(), Range - (EndIf - If));

        // Finding a hidden line opens its fold.
        Part<FindBar>(Form)->findEdit->setText("LOOK(S)");
        QVERIFY(Part<FindBar>(Form)->FindNext());
        QVERIFY(Editor->textCursor().block().isVisible());
        QVERIFY(!Editor->IsFolded(If));
        QCOMPARE(VisibleLines(Form), Lines);

        // Folded, each character shows its NAME line, and the separators
        // between them stay.
        int Heads = 0;
        for (QTextBlock Block = Editor->document()->firstBlock(); Block.isValid();
             Block = Block.next())
            Heads += Block.blockNumber() < LineOf(Form, "NAME Character0") ||
                             Block.text().startsWith("NAME ") || Block.text() == QString(40, '-')
                         ? 1
                         : 0;
        Act(Form, "actFoldAll")->trigger();
        QCOMPARE(VisibleLines(Form), Heads);
        QVERIFY(Editor->IsFolded(LineOf(Form, "NAME Character5")));
        Act(Form, "actUnfoldAll")->trigger();
        QCOMPARE(VisibleLines(Form), Lines);

        // The margin's mark folds a character and opens it again.
        const int Name = LineOf(Form, "NAME Character0");
        Editor->GoToLine(Name);
        QWidget* Margin = Editor->LineNumberArea();
        const QPoint Mark(Margin->width() - Editor->fontMetrics().height() / 2 - 4,
                          PointOf(Form, Name).y());
        QTest::mouseClick(Margin, Qt::LeftButton, {}, Mark);
        QVERIFY(Editor->IsFolded(Name));
        QVERIFY(
            !Editor->document()->findBlockByNumber(LineOf(Form, "LABEL Label00F0")).isVisible());
        QTest::mouseClick(Margin, Qt::LeftButton, {}, Mark);
        QVERIFY(!Editor->IsFolded(Name));
    }

    // Go to Label ignores letter case and marks the line it lands on.
    void goToLabelIgnoresCaseAndMarksTheLine() {
        DrivenForm Driven;
        Open(Driven, true);
        TVOMainForm& Form = *Driven.Form;
        for (const char* Typed : {"label00f0", "LABEL00F0", "0x00f0", "Label00F0"}) {
            PutCursorOn(Form, 0);
            Driven.Script->GoToAnswer = QString::fromUtf8(Typed);
            QTest::keyClick(&Form, Qt::Key_L, Qt::ControlModifier);
            QCOMPARE(CursorLine(Form), LineOf(Form, "LABEL Label00F0"));
            QCOMPARE(Form.OutputDisplay->LandedLine(), CursorLine(Form));
        }
        Driven.Script->GoToAnswer = "label014b";
        Act(Form, "actGoTo")->trigger();
        QCOMPARE(Form.OutputDisplay->LandedLine(), LineOf(Form, "LABEL Label014B"));
        // Back returns to where the go-to started.
        QTest::keySequence(&Form, QKeySequence::Back);
        QCOMPARE(CursorLine(Form), LineOf(Form, "LABEL Label00F0"));
    }

    // The raw listing shows each statement's offset in the margin, the
    // status bar tells it, and it can be copied; a token file shows none.
    void offsetColumnInTheRawListing() {
        DrivenForm Driven;
        Open(Driven, false);
        TVOMainForm& Form = *Driven.Form;
        ListingEditor* Editor = Form.OutputDisplay;
        QVERIFY(Editor->OffsetsShown());
        // Each offset shows once, in the margin: the line's text goes on
        // without it, and the listing saved has it as decompiled.
        const Listing Lines = Form.DisplayLines();
        QVERIFY(
            Lines ==
            DecodeObject(tools::MakeSampleGame(BaseVariant), Variant::Base, {.Tidy = false}).Lines);
        int Statements = 0;
        QTextBlock Block = Editor->document()->firstBlock();
        for (std::size_t i = 0; i < Lines.size(); ++i, Block = Block.next()) {
            const std::optional<std::uint32_t> Offset = StatementOffset(Lines[i]);
            const QString Expected =
                Offset ? QString::number(*Offset, 16).toUpper().rightJustified(4, '0') : QString();
            QCOMPARE(Editor->OffsetText(static_cast<int>(i)), Expected);
            const QString Line = QString::fromStdString(Lines[i]);
            QCOMPARE(Block.text(), Offset ? Line.mid(Expected.size() + 2) : Line);
            Statements += Offset ? 1 : 0;
        }
        QVERIFY(Statements > 50);
        // Return before a statement's text leaves an empty line above it,
        // not an offset prefix alone.
        const int Move = LineOf(Form, "00F5: MOVE(W)");
        PutCursorOn(Form, Move);
        QTest::keyClick(Editor, Qt::Key_Return);
        const Listing Edited = Form.DisplayLines();
        QCOMPARE(Edited.size(), Lines.size() + 1);
        QCOMPARE(Edited[static_cast<std::size_t>(Move)], std::string());
        QVERIFY(Edited[static_cast<std::size_t>(Move) + 1].ends_with("MOVE(W)"));
        Act(Form, "actUndo")->trigger();
        QVERIFY(Form.DisplayLines() == Lines);

        PutCursorOn(Form, LineOf(Form, "0105: LOOK(S)"));
        QVERIFY2(Form.Status().Place.endsWith("0x0105"), qPrintable(Form.Status().Place));
        QVERIFY(Act(Form, "actCopyOffset")->isEnabled());
        QTest::keyClick(&Form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0x0105"));
        PutCursorOn(Form, LineOf(Form, "DEFINE ACTION"));
        QVERIFY(!Act(Form, "actCopyOffset")->isEnabled());

        const int WithOffsets = Editor->LineNumberAreaWidth();
        DropFiles(&Form, {PlaceFile(Dir, "T.GAME", SampleTokenFile())});
        QVERIFY(!Editor->OffsetsShown());
        QVERIFY(Editor->LineNumberAreaWidth() < WithOffsets);
        QCOMPARE(Editor->OffsetText(2), QString());
    }

    // The tidied listing shows the offset of the statement each line came
    // from (none for labels, ELSE and ENDIF), and goes to an offset that no
    // label names.
    void offsetColumnInTheTidiedListing() {
        DrivenForm Driven;
        Open(Driven, true);
        TVOMainForm& Form = *Driven.Form;
        ListingEditor* Editor = Form.OutputDisplay;
        QVERIFY(Editor->OffsetsShown());
        const int Top = LineOf(Form, "LABEL Label00F0");
        const struct {
            int Line;
            const char* Offset;
        } Expected[] = {
            {Top, ""},
            {LineOf(Form, "IF EASTOF"), "00F0"},
            {LineOf(Form, "MOVE(W)"), "00F5"},
            {LineOf(Form, "ELSE", Top), ""},
            {LineOf(Form, "LOOK(S)"), "0105"},
            {LineOf(Form, "ENDIF", Top), ""},
            {LineOf(Form, "IF CHANCE(12.5%) GOTO Label00F0"), "012B"},
        };
        for (const auto& E : Expected)
            QVERIFY2(Editor->OffsetText(E.Line) == QString::fromUtf8(E.Offset),
                     qPrintable(QString("line %1: \"%2\", not \"%3\"")
                                    .arg(E.Line + 1)
                                    .arg(Editor->OffsetText(E.Line), E.Offset)));
        Driven.Script->GoToAnswer = "0x0105";
        Act(Form, "actGoTo")->trigger();
        QCOMPARE(CursorLine(Form), LineOf(Form, "LOOK(S)"));
        QVERIFY(Part<OutlinePane>(Form)->topLevelItem(0)->child(0)->text(0).contains("0x00F0"));
    }
};

QTEST_MAIN(ReadingTest)
#include "Reading_test.moc"
