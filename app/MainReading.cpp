// Moving through the listing: going to a label or offset, following jumps,
// the lines that jump to a place, back and forward, the offset of a line,
// and the outline and the IF block that follow the cursor.
#include "app/VOMainUnit.h"

#include "app/DisplayDocument.h"
#include "app/JumpList.h"
#include "app/ListingEditor.h"
#include "app/ListingText.h"
#include "app/OutlinePane.h"
#include "objects/ListingPlaces.h"
#include "objects/ListingReading.h"

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>

namespace vo::app {

namespace {

// Pads to at least four digits but never cuts: 31 gives 0x001F and 74565 gives 0x12345. The 0x is
// put in front after the upper-casing, so its x stays small. Callers sift out NoOffset first.
QString HexOffset(std::int64_t Offset) {
    return QStringLiteral("0x") +
           QString::number(Offset, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

// Line counts from 0, and one outside the listing is ignored, leaving the history and the cursor
// as they were. The old cursor has to go to Places before GoToLine moves it, or the way back would
// lead to the place just reached.
void TVOMainForm::VisitLine(int Line) {
    if (Line < 0 || Line >= OutputDisplay->blockCount())
        return;
    // A visit to the line the cursor is already on adds no place, and it also keeps the way
    // forward, which Leave would clear.
    if (Line != CursorLine())
        Places.Leave(OutputDisplay->textCursor());
    OutputDisplay->GoToLine(Line);
    OutputDisplay->MarkLanding(Line);
    OutputDisplay->setFocus();
    UpdateActions();
}

// Works in two steps, typed text to offset and then offset to line, and each step has its own
// message when it fails: the first for text that can't be read as a place, the second for a place
// this listing doesn't hold.
void TVOMainForm::GoToClick() {
    const QString Typed = Questions->AskGoTo(this);
    if (Typed.isEmpty())
        return;
    // In an object listing, $5BB0 is a machine address, as 6502 code
    // writes one.
    const std::optional<std::uint16_t> Base = LoadBaseShown();
    const std::optional<std::uint32_t> Offset =
        Base ? MachinePlaceOffset(ToBytes(Typed), *Base) : PlaceOffset(ToBytes(Typed));
    if (!Offset) {
        ShowMessage(QStringLiteral("\"%1\" names no label (Label0123), file offset (0x0123) or "
                                   "machine address ($5BB0) of this listing")
                        .arg(Typed));
        return;
    }
    const std::optional<std::size_t> Line =
        PlaceLine(DocumentLines(*OutputDisplay->document()), *Offset);
    if (!Line) {
        ShowMessage(QStringLiteral("No label or statement \"%1\" in this listing").arg(Typed));
        return;
    }
    VisitLine(static_cast<int>(*Line));
    ShowMessage(QStringLiteral("\"%1\" is at line %2").arg(Typed).arg(*Line + 1));
}

void TVOMainForm::FollowJumpClick() {
    const int Line = CursorLine();
    const DocumentLines Lines(*OutputDisplay->document());
    const std::string Text = Lines.Text(static_cast<std::size_t>(Line));
    // The jump's text serves the messages and tells a line without a jump from a jump whose
    // destination isn't found. JumpDestination works from the line number, not from this text.
    const QString Jump = FromBytes(ReadLine(Text).Jump);
    if (Jump.isEmpty()) {
        ShowMessage(QStringLiteral("Line %1 holds no GOTO to follow").arg(Line + 1));
        return;
    }
    const std::optional<std::size_t> Destination =
        JumpDestination(Lines, static_cast<std::size_t>(Line));
    if (!Destination) {
        ShowMessage(QStringLiteral("The jump on line %1 goes to %2, which is not in this listing")
                        .arg(Line + 1)
                        .arg(Jump));
        return;
    }
    VisitLine(static_cast<int>(*Destination));
    ShowMessage(QStringLiteral("Followed %1 from line %2 to line %3 (Alt+Left goes back)")
                    .arg(Jump)
                    .arg(Line + 1)
                    .arg(*Destination + 1));
}

void TVOMainForm::JumpsHereClick() {
    const int Line = CursorLine();
    const DocumentLines Lines(*OutputDisplay->document());
    const std::optional<Place> To = PlaceAt(Lines, static_cast<std::size_t>(Line));
    if (!To) {
        ShowMessage(
            QStringLiteral("Line %1 is no label or statement that a jump can go to").arg(Line + 1));
        return;
    }
    // Finding no jumps is no refusal: the empty list is still passed on and the dock still comes
    // up.
    const std::vector<std::size_t> Found = JumpsTo(Lines, *To);
    QStringList Texts;
    // Each jump by the offset of its statement, as a disassembler lists
    // references; a line from no statement by its number.
    for (const std::size_t From : Found) {
        // Texts gets one entry for each line in Found, in the same order, so the two lists match
        // by index. A jump whose statement is at offset 31 reads "0x001F: " and then its line
        // without the indent.
        const std::int64_t At = LineOffset(Lines, From);
        const QString Where =
            At == NoOffset ? QStringLiteral("line %1").arg(From + 1) : HexOffset(At);
        Texts.append(Where + QStringLiteral(": ") + FromBytes(Lines.Text(From)).trimmed());
    }
    // A place without a label is named by its offset, which is read here unchecked, so a Place
    // with an empty Label must hold an Offset.
    const QString Name = To->Label.empty() ? HexOffset(*To->Offset) : FromBytes(To->Label);
    const QString Title = Found.size() == 1
                              ? QStringLiteral("1 line jumps to %1 (line %2)")
                              : QStringLiteral("%3 lines jump to %1 (line %2)").arg(Found.size());
    JumpsHere->ShowJumps(Title.arg(Name).arg(Line + 1), Found, Texts);
    JumpsDock->show();
    JumpsDock->raise();
    ShowMessage(Title.arg(Name).arg(Line + 1));
}

// Back and Forward have already moved the places between their two lists, so this doesn't go
// through VisitLine, whose Leave would clear the way forward. With nothing to return to, only the
// actions are updated.
void TVOMainForm::ReturnTo(const std::optional<QTextCursor>& Visited) {
    if (Visited) {
        OutputDisplay->GoToLine(Visited->blockNumber());
        // GoToLine takes only a line number; setting the kept cursor afterwards brings back its
        // exact position and selection.
        OutputDisplay->setTextCursor(*Visited);
        OutputDisplay->MarkLanding(Visited->blockNumber());
    }
    UpdateActions();
}

void TVOMainForm::BackClick() {
    ReturnTo(Places.Back(OutputDisplay->textCursor()));
}

void TVOMainForm::ForwardClick() {
    ReturnTo(Places.Forward(OutputDisplay->textCursor()));
}

void TVOMainForm::CopyOffsetClick() {
    const int Line = CursorLine();
    const std::int64_t Offset =
        LineOffset(DocumentLines(*OutputDisplay->document()), static_cast<std::size_t>(Line));
    // UpdatePlace disables the action on such a line, but the offset is read afresh here and
    // checked again before anything reaches the clipboard.
    if (Offset == NoOffset) {
        ShowMessage(
            QStringLiteral("Line %1 came from no statement: it has no file offset").arg(Line + 1));
        return;
    }
    QGuiApplication::clipboard()->setText(HexOffset(Offset));
    ShowMessage(
        QStringLiteral("Copied the offset of line %1, %2").arg(Line + 1).arg(HexOffset(Offset)));
}

void TVOMainForm::RenameLabelClick() {
    const int Line = CursorLine();
    const DocumentLines Lines(*OutputDisplay->document());
    const std::optional<std::string> Old = LabelOnLine(Lines.Text(static_cast<std::size_t>(Line)));
    if (!Old) {
        ShowMessage(QStringLiteral("Line %1 holds no LABEL or GOTO that names a label to rename")
                        .arg(Line + 1));
        return;
    }
    const QString Shown = FromBytes(*Old);
    const QString New = Questions->AskLabelName(this, Shown);
    if (New.isEmpty() || New == Shown)
        return;
    // RenameLabel only works out the places to change, or a reason to refuse; the document itself
    // is changed in the loop below.
    const LabelRename Rename = RenameLabel(Lines, *Old, ToBytes(New));
    if (!Rename.Refusal.empty()) {
        ShowMessage(QStringLiteral("%1 is not renamed: %2").arg(Shown, FromBytes(Rename.Refusal)));
        return;
    }
    // One edit, so that Undo takes the whole rename back.
    QTextDocument* Document = OutputDisplay->document();
    QTextCursor Edit(Document);
    Edit.beginEditBlock();
    for (const LabelUse& Use : Rename.Uses) {
        // The block is looked up anew for each use, because a new name of another length shifts
        // the position of all the text after it. Line numbers stay valid as long as the new name
        // holds no line break.
        const QTextBlock Block = Document->findBlockByNumber(static_cast<int>(Use.Line));
        const std::string Text = Lines.Text(Use.Line);
        // Use counts bytes while the cursor counts QString characters, so both the text before the
        // label and the label are converted and measured. Where two bytes before the label become
        // one character, byte column 6 is cursor column 5.
        const auto Column = FromBytes(std::string_view(Text).substr(0, Use.Column)).size();
        const auto Length = FromBytes(std::string_view(Text).substr(Use.Column, Use.Length)).size();
        Edit.setPosition(Block.position() + static_cast<int>(Column));
        // The first setPosition drops the anchor, and this one keeps it, so the old label is
        // selected and insertText replaces it. With the block at 200, column 6 and length 9, the
        // selection runs from 206 to 215.
        Edit.setPosition(Block.position() + static_cast<int>(Column + Length),
                         QTextCursor::KeepAnchor);
        Edit.insertText(New);
    }
    Edit.endEditBlock();
    ShowMessage(QStringLiteral("Renamed the label %1 to %2 on %3 line(s); Undo takes it back")
                    .arg(Shown, New)
                    .arg(Rename.Uses.size()));
}

// The block around the cursor is marked, the outline shows where it is, and
// the status bar tells its line and offset.
void TVOMainForm::FollowCursor() {
    const int Line = CursorLine();
    const DocumentLines Lines(*OutputDisplay->document());
    std::vector<int> Marks;
    if (const std::optional<BlockParts> Block = BlockAt(Lines, static_cast<std::size_t>(Line))) {
        Marks.push_back(static_cast<int>(Block->If));
        for (const std::size_t Else : Block->Elses)
            Marks.push_back(static_cast<int>(Else));
        if (Block->EndIf)
            Marks.push_back(static_cast<int>(*Block->EndIf));
    }
    OutputDisplay->MarkBlockLines(Marks);
    Outline->FollowLine(Line);
    UpdatePlace();
}

void TVOMainForm::UpdatePlace() {
    const int Line = CursorLine();
    const std::int64_t Offset =
        LineOffset(DocumentLines(*OutputDisplay->document()), static_cast<std::size_t>(Line));
    QString Where = QStringLiteral("Line %1").arg(Line + 1);
    if (Offset != NoOffset)
        Where += QStringLiteral(", ") + HexOffset(Offset);
    StatusPlace->setText(Where);
    // The copy action follows the same test as the text, so it is enabled just where the status
    // bar shows an offset.
    actCopyOffset->setEnabled(Offset != NoOffset);
}

void TVOMainForm::ReadOutlineAgain() {
    Outline->ShowOutline(ReadOutline(DocumentLines(*OutputDisplay->document())));
    // ShowOutline rebuilds the rows and the old current entry goes with them, so the cursor's line
    // has to be followed again afterwards.
    Outline->FollowLine(CursorLine());
}

} // namespace vo::app
