#include "app/ListingEditor.h"

#include "app/ListingHighlighter.h"

#include <QPainter>
#include <QTextBlock>

namespace vo::app {

namespace {

constexpr int MarginPadding = 4;

class LineNumberMargin : public QWidget {
  public:
    explicit LineNumberMargin(ListingEditor* Owner) : QWidget(Owner), Editor(Owner) {
        setObjectName(QStringLiteral("LineNumbers"));
    }
    QSize sizeHint() const override { return {Editor->LineNumberAreaWidth(), 0}; }

  protected:
    void paintEvent(QPaintEvent* Event) override { Editor->PaintLineNumbers(Event); }

  private:
    ListingEditor* Editor;
};

} // namespace

ListingEditor::ListingEditor(QWidget* Parent)
    : QPlainTextEdit(Parent), Numbers(new LineNumberMargin(this)),
      Colours(new ListingHighlighter(document(), GameKeywords(), palette())) {
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateMarginWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &ListingEditor::UpdateMargin);
    UpdateMarginWidth();
}

int ListingEditor::LineNumberAreaWidth() const {
    int Digits = 1;
    for (int Count = std::max(1, blockCount()); Count >= 10; Count /= 10)
        ++Digits;
    return 2 * MarginPadding + fontMetrics().horizontalAdvance(QLatin1Char('9')) * Digits;
}

void ListingEditor::GoToLine(int Line) {
    const QTextBlock Block = document()->findBlockByNumber(Line);
    if (!Block.isValid())
        return;
    QTextCursor Cursor(Block);
    setTextCursor(Cursor);
    centerCursor();
}

void ListingEditor::UpdateMarginWidth() {
    setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
}

void ListingEditor::UpdateMargin(const QRect& Rect, int Scrolled) {
    if (Scrolled != 0)
        Numbers->scroll(0, Scrolled);
    else
        Numbers->update(0, Rect.y(), Numbers->width(), Rect.height());
    if (Rect.contains(viewport()->rect()))
        UpdateMarginWidth();
}

void ListingEditor::resizeEvent(QResizeEvent* Event) {
    QPlainTextEdit::resizeEvent(Event);
    const QRect Contents = contentsRect();
    Numbers->setGeometry(
        QRect(Contents.left(), Contents.top(), LineNumberAreaWidth(), Contents.height()));
}

void ListingEditor::changeEvent(QEvent* Event) {
    QPlainTextEdit::changeEvent(Event);
    if (Event->type() == QEvent::PaletteChange)
        Colours->UsePalette(palette());
    else if (Event->type() == QEvent::FontChange)
        UpdateMarginWidth();
}

void ListingEditor::PaintLineNumbers(QPaintEvent* Event) {
    QPainter Painter(Numbers);
    Painter.fillRect(Event->rect(), palette().color(QPalette::Window));
    Painter.setPen(palette().color(QPalette::PlaceholderText));
    const int Width = Numbers->width() - MarginPadding;
    const int LineHeight = fontMetrics().height();
    QTextBlock Block = firstVisibleBlock();
    int Top = qRound(blockBoundingGeometry(Block).translated(contentOffset()).top());
    while (Block.isValid() && Top <= Event->rect().bottom()) {
        const int Bottom = Top + qRound(blockBoundingRect(Block).height());
        if (Block.isVisible() && Bottom >= Event->rect().top())
            Painter.drawText(0, Top, Width, LineHeight, Qt::AlignRight,
                             QString::number(Block.blockNumber() + 1));
        Block = Block.next();
        Top = Bottom;
    }
}

} // namespace vo::app
