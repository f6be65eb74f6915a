// The display: a plain text editor for a listing, with a margin on its left
// for the line numbers, the file offset of each line of an object listing
// and the marks of what folds; the listing's colours follow the palette.
// The lines of an IF block can be marked together, the line a jump landed
// on stays marked, and Ctrl+click asks to follow the jump on a line.
#pragma once

#include "common/VOTypes.h"

#include <QList>
#include <QPlainTextEdit>
#include <QTextCursor>

class QTimer;

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vo::app {

class ListingHighlighter;

class ListingEditor : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit ListingEditor(QWidget* Parent = nullptr);

    // The colours of the document shown.
    ListingHighlighter* Highlighter() const;
    QWidget* LineNumberArea() const { return Margin; }

    // Shows Document (built for this editor, see BuildDisplayDocument) in
    // place of the one shown, which goes. OffsetsShown: the margin shows the
    // offsets kept on its lines. Folds, marks and undo start afresh.
    void ShowDocument(std::unique_ptr<QTextDocument> Document, bool OffsetsShown);

    // The margin's width: line numbers, offsets when shown, fold marks.
    int LineNumberAreaWidth() const;
    bool OffsetsShown() const { return ShowOffsets; }
    // The margin's text for the offset of line Line: upper-case hex digits
    // (at least four), empty for a line from no statement or when offsets
    // are not shown.
    QString OffsetText(int Line) const;
    // The offset kept on line Line, or NoOffset.
    std::int64_t LineOffset(int Line) const;

    // The machine's view beside the offsets: the loaded file's bytes and the
    // address it loads at (none for a file that is no object file), and
    // whether the margin shows each statement's machine address ("$5BB0")
    // and its bytes in hex. Code must outlive the documents shown.
    void SetMachine(std::optional<std::uint16_t> LoadBase, const VOByteArray* Code);
    void ShowMachineColumns(bool Addresses, bool Bytes);
    // The margin's text for them on line Line: "$5BB0", "A9 01 8D 34 12 60",
    // both, or empty (not shown, or a line from no statement).
    QString MachineText(int Line) const;

    // Puts the cursor at the start of line Line (from 0), unfolding what
    // hides it, and shows it in the middle of the view.
    void GoToLine(int Line);

    // Marks Line as the one a jump or go-to landed on (-1: none); the mark
    // stays until the next landing or another document.
    void MarkLanding(int Line);
    int LandedLine() const { return Landed; }
    // Marks the lines of one IF block (IF, ELSE, ENDIF) together.
    void MarkBlockLines(const std::vector<int>& Lines);
    const std::vector<int>& BlockLines() const { return Partners; }

    // Marks the lines of what writing the listing as a token file would lose
    // or change: Lines are lines of the listing, from 0 and in order, as the
    // display's text splits into them (a line break inside a paragraph, as
    // Shift+Return makes, starts a line too). The marks move with the text
    // as it is edited, and stay until the next call or another document.
    void MarkFindings(const std::vector<std::size_t>& Lines);
    // The display's lines (blocks) marked so, where they are now, in order.
    std::vector<int> FindingLines() const;

    // Folding: a fold at Line hides the lines it heads (see FoldEnd).
    bool Fold(int Line);
    bool Unfold(int Line);
    // Folds the fold at Line when it is open, unfolds it when it is folded.
    void ToggleFold(int Line);
    bool IsFolded(int Line) const;
    void FoldAllCharacters();
    void UnfoldAll();

    // Paints the margin and takes its clicks; called by the margin widget.
    void PaintMargin(QPaintEvent* Event);
    void MarginPressed(QMouseEvent* Event);

  signals:
    // Ctrl+click on line Line: follow its jump.
    void FollowRequested(int Line);

  protected:
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;

  private:
    // Lines: the number of lines the margin numbers (-1: the document's).
    void UpdateMarginWidth(int Lines = -1);
    void UpdateMargin(const QRect& Rect, int Scrolled);
    void UpdateMarks();
    void LayOutAtNewWidth();
    void SetLinesVisible(int First, int Last, bool Visible);
    void RevealLine(int Line);
    // The line drawn at height Y of the viewport, or -1.
    int LineAt(int Y) const;
    int MarginWidth(int Lines) const;
    int NumbersWidth(int Lines) const;
    int OffsetsWidth() const;
    int FoldMarksWidth() const;
    void ShowPointerFor(const QPoint& At, Qt::KeyboardModifiers Modifiers);

    QWidget* Margin;
    QTimer* WidthSettling;
    int MachineChars() const;
    QString StatementBytes(std::int64_t Offset) const;

    bool ShowOffsets = false;
    std::optional<std::uint16_t> LoadsAt;
    const VOByteArray* Code = nullptr;
    bool ShowAddresses = false;
    bool ShowBytes = false;
    // The offsets of the document's lines, in order, once each: where each
    // statement's bytes end.
    std::vector<std::int64_t> Starts;
    int OffsetDigits = 4;
    int Landed = -1;
    std::vector<int> Partners;
    QList<QTextCursor> Findings;
};

} // namespace vo::app
