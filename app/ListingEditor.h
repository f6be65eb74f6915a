// The display: a plain text editor for a listing, with the line numbers in a
// margin on its left and the listing's colours following the palette.
#pragma once

#include <QPlainTextEdit>

namespace vo::app {

class ListingHighlighter;

class ListingEditor : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit ListingEditor(QWidget* Parent = nullptr);

    ListingHighlighter* Highlighter() const { return Colours; }
    QWidget* LineNumberArea() const { return Numbers; }

    // The margin's width: room for the digits of the last line number.
    int LineNumberAreaWidth() const;

    // Puts the cursor at the start of line Line (from 0) and shows it in the
    // middle of the view.
    void GoToLine(int Line);

    // Paints the margin; called by the margin widget.
    void PaintLineNumbers(QPaintEvent* Event);

  protected:
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

  private:
    void UpdateMarginWidth();
    void UpdateMargin(const QRect& Rect, int Scrolled);

    QWidget* Numbers;
    ListingHighlighter* Colours;
};

} // namespace vo::app
