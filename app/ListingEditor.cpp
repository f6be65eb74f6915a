/*
 * Displays a listing with a painted margin of line numbers, file offsets, machine bytes and fold
 * triangles. ShowDocument swaps in a document, resets the marks and collects the sorted offsets
 * that StatementBytes later searches. Folds live in the visibility of the text blocks alone, so
 * folding, unfolding and revealing work by reading and setting it. The three kinds of mark keep
 * their own state, and UpdateMarks merges them into the editor's single list of extra selections.
 * Width calculations and margin painting share the same helpers and have to change together.
 */
#include "app/ListingEditor.h"

#include "app/DisplayDocument.h"
#include "app/ListingHighlighter.h"
#include "objects/ListingReading.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace vo::app {

namespace {

constexpr int MarginPadding = 4;
constexpr int MinimumOffsetDigits = 4;
// The bytes of a statement the margin shows; a longer one ends in "+".
constexpr int MostBytesShown = 6;

// A thin child widget that hands painting and clicks back to the editor, which holds the layout
// and fold state. The editor's PaintMargin opens its painter on this widget, so it has to run from
// this paintEvent.
class ListingMargin : public QWidget {
  public:
    explicit ListingMargin(ListingEditor* Owner) : QWidget(Owner), Editor(Owner) {
        setObjectName(QStringLiteral("LineNumbers"));
    }
    QSize sizeHint() const override { return {Editor->LineNumberAreaWidth(), 0}; }

  protected:
    void paintEvent(QPaintEvent* Event) override { Editor->PaintMargin(Event); }
    void mousePressEvent(QMouseEvent* Event) override { Editor->MarginPressed(Event); }

  private:
    ListingEditor* Editor;
};

// A colour Share of the way from Base to Tint.
QColor Mixed(const QColor& Base, const QColor& Tint, double Share) {
    // Adding 0.5 before the cast rounds to the nearest step: from 255 to 0 with Share 0.3 gives
    // 178.5 + 0.5, so 179. Share is expected between 0 and 1, which keeps the result within the
    // two channels.
    const auto Mix = [Share](int A, int B) { return static_cast<int>(A + (B - A) * Share + 0.5); };
    return {Mix(Base.red(), Tint.red()), Mix(Base.green(), Tint.green()),
            Mix(Base.blue(), Tint.blue())};
}

// The cursor selects no text, so the background would have nothing to cover by itself; the
// full-width property makes it fill the line across the view.
QTextEdit::ExtraSelection WholeLine(const QTextBlock& Block, const QColor& Background) {
    QTextEdit::ExtraSelection Selection;
    Selection.cursor = QTextCursor(Block);
    Selection.format.setBackground(Background);
    Selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    return Selection;
}

// Counts the divisions by 16 until one digit is left: 0x5A3 goes to 0x5A, then 0x5, which makes 3.
// Zero counts as one digit.
int HexDigits(std::int64_t Value) {
    int Digits = 1;
    for (; Value >= 16; Value /= 16)
        ++Digits;
    return Digits;
}

} // namespace

ListingEditor::ListingEditor(QWidget* Parent)
    : QPlainTextEdit(Parent), Margin(new ListingMargin(this)) {
    // Margin already exists here, from the initialiser list, and ShowDocument needs it. The
    // signals are connected afterwards; ShowDocument sets the margin width itself.
    ShowDocument(BuildDisplayDocument({}, {}, font(), palette(), nullptr), false);
    WidthSettling = new QTimer(this);
    WidthSettling->setSingleShot(true);
    // Starting a running timer begins its wait again, so dragging the window edge leads to one
    // layout, 250 ms after the last change of width.
    WidthSettling->setInterval(250);
    connect(WidthSettling, &QTimer::timeout, this, &ListingEditor::LayOutAtNewWidth);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateMarginWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &ListingEditor::UpdateMargin);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // The cursor never rests on a folded line: what hides it opens.
        if (!textCursor().block().isVisible())
            RevealLine(textCursor().blockNumber());
    });
    // Without tracking, move events come only while a button is held, and the pointer could not
    // change over a jump line during Ctrl+hover.
    setMouseTracking(true);
}

// The highlighter is looked up as a direct child of the document, so it changes with the document
// shown. The result is null when there is none, which callers have to check.
ListingHighlighter* ListingEditor::Highlighter() const {
    return document()->findChild<ListingHighlighter*>(QString(), Qt::FindDirectChildrenOnly);
}

void ListingEditor::ShowDocument(std::unique_ptr<QTextDocument> Document, bool OffsetsShown) {
    // The margin takes its new width first, so that the view is laid out
    // once, at its final width, when the document comes in.
    ShowOffsets = OffsetsShown;
    std::int64_t Highest = 0;
    if (ShowOffsets)
        for (QTextBlock Block = Document->firstBlock(); Block.isValid(); Block = Block.next())
            Highest = std::max(Highest, BlockOffset(Block));
    // One digit count serves the whole document, so the offsets line up: a highest offset of
    // 0x12345 widens them all to five digits, while 0x1F keeps the minimum of four.
    OffsetDigits = std::max(MinimumOffsetDigits, HexDigits(Highest));
    Starts.clear();
    if (ShowOffsets) {
        for (QTextBlock Block = Document->firstBlock(); Block.isValid(); Block = Block.next())
            if (const std::int64_t At = BlockOffset(Block); At != NoOffset)
                Starts.push_back(At);
        // StatementBytes finds the next statement by binary search, which needs sorted offsets.
        // Lines that share an offset leave one entry.
        std::sort(Starts.begin(), Starts.end());
        Starts.erase(std::unique(Starts.begin(), Starts.end()), Starts.end());
    }
    // The editor's first document belongs to its text control, which
    // deletes it when it is replaced; the ones shown since are the editor's.
    QTextDocument* Old = document();
    // This has to be read before setDocument, which may delete the old document. Old is touched
    // after that only when it belongs to the editor.
    const bool Ours = Old != nullptr && Old->parent() == this;
    // Partners and Landed are line numbers in the old document and Findings holds cursors into it,
    // so they are dropped before it is replaced.
    Partners.clear();
    Landed = -1;
    Findings.clear();
    setExtraSelections({});
    // The count comes from the incoming document, because blockCount() still answers for the old
    // one.
    UpdateMarginWidth(Document->blockCount());
    // With the editor as parent, the document is not the text control's to delete at the next
    // replacement, and the editor owns it once the unique_ptr lets go.
    Document->setParent(this);
    setDocument(Document.release());
    UpdateMarginWidth();
    // A long listing takes a while to free: not in the same breath as
    // laying out the new one.
    if (Ours)
        Old->deleteLater();
    Margin->update();
}

// The digit 9 stands in for the width of any digit: 1234 lines need four of them. A count below 1
// is treated as 1.
int ListingEditor::NumbersWidth(int Lines) const {
    int Digits = 1;
    for (int Count = std::max(1, Lines); Count >= 10; Count /= 10)
        ++Digits;
    return fontMetrics().horizontalAdvance(QLatin1Char('9')) * Digits;
}

// Two of the three paddings stand left of the text and one right of it, matching OffsetsLeft and
// OffsetsRight in PaintMargin. A change to one needs the other, or the text is cut off.
int ListingEditor::OffsetsWidth() const {
    if (!ShowOffsets)
        return 0;
    // Measured whole: a glyph's advance is rarely a whole number of pixels.
    return 3 * MarginPadding + fontMetrics().horizontalAdvance(
                                   QString(OffsetDigits + MachineChars(), QLatin1Char('9')));
}

// Counts the characters MachineText can add, under the same conditions, with the blank before each
// part. With four offset digits and both columns shown, the margin makes room for 4 + 6 + 19 = 29
// characters.
int ListingEditor::MachineChars() const {
    int Chars = 0;
    if (ShowAddresses && LoadsAt)
        Chars += 6; // " $5BB0"
    if (ShowBytes && Code != nullptr)
        Chars += 1 + 3 * MostBytesShown; // " A9 01 ... 60+"
    return Chars;
}

// Bytes is kept as a pointer and read at each paint, not copied. Null removes the byte column from
// both the width and the text.
void ListingEditor::SetMachine(std::optional<std::uint16_t> LoadBase, const VOByteArray* Bytes) {
    LoadsAt = LoadBase;
    Code = Bytes;
    UpdateMarginWidth();
    Margin->update();
}

void ListingEditor::ShowMachineColumns(bool Addresses, bool Bytes) {
    ShowAddresses = Addresses;
    ShowBytes = Bytes;
    UpdateMarginWidth();
    Margin->update();
}

// The bytes of the statement at Offset: up to the next statement's offset
// (or the end of the file), the first few of a long one, "+" for the rest.
QString ListingEditor::StatementBytes(std::int64_t Offset) const {
    // The negative test comes before the cast, which would turn such an offset into a huge index.
    if (Code == nullptr || Offset < 0 || static_cast<std::size_t>(Offset) >= Code->size())
        return {};
    // Finds the first start strictly after Offset. With starts 0x10 and 0x12, the statement at
    // 0x10 has the bytes at 0x10 and 0x11; the last statement runs to the end of the file.
    const auto Next = std::upper_bound(Starts.begin(), Starts.end(), Offset);
    const auto End = static_cast<std::size_t>(
        Next == Starts.end() ? static_cast<std::int64_t>(Code->size()) : *Next);
    QStringList Hex;
    const std::size_t Start = static_cast<std::size_t>(Offset);
    for (std::size_t i = Start; i < std::min(End, Code->size()); ++i) {
        // Tested before appending, so the plus appears only when a seventh byte exists: six bytes
        // show plain, eight show six pairs with a plus on the last.
        if (Hex.size() == MostBytesShown) {
            Hex.last() += QLatin1Char('+');
            break;
        }
        Hex.append(QString::number((*Code)[i], 16).toUpper().rightJustified(2, QLatin1Char('0')));
    }
    return Hex.join(QLatin1Char(' '));
}

QString ListingEditor::MachineText(int Line) const {
    const std::int64_t Offset = ShowOffsets ? LineOffset(Line) : NoOffset;
    if (Offset == NoOffset)
        return {};
    QStringList Parts;
    // A load address of 0x5BB0 and an offset of 0x12 give "$5BC2".
    if (ShowAddresses && LoadsAt)
        Parts.append(
            QStringLiteral("$") +
            QString::number(*LoadsAt + Offset, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    if (ShowBytes && Code != nullptr)
        Parts.append(StatementBytes(Offset));
    return Parts.join(QLatin1Char(' '));
}

// The mark gets a square as wide as a text line is high, so the triangle grows with the font.
int ListingEditor::FoldMarksWidth() const {
    return fontMetrics().height();
}

int ListingEditor::LineNumberAreaWidth() const {
    return MarginWidth(blockCount());
}

// One of the two paddings lies left of the numbers, the other right of the fold marks.
int ListingEditor::MarginWidth(int Lines) const {
    return 2 * MarginPadding + NumbersWidth(Lines) + OffsetsWidth() + FoldMarksWidth();
}

std::int64_t ListingEditor::LineOffset(int Line) const {
    return BlockOffset(document()->findBlockByNumber(Line));
}

QString ListingEditor::OffsetText(int Line) const {
    const std::int64_t Offset = ShowOffsets ? LineOffset(Line) : NoOffset;
    if (Offset == NoOffset)
        return {};
    return QString::number(Offset, 16).toUpper().rightJustified(OffsetDigits, QLatin1Char('0'));
}

void ListingEditor::GoToLine(int Line) {
    const QTextBlock Block = document()->findBlockByNumber(Line);
    if (!Block.isValid())
        return;
    // Unfolding comes first, so that the cursor lands on a visible line and centring works with
    // the lines as they will be shown.
    RevealLine(Line);
    setTextCursor(QTextCursor(Block));
    centerCursor();
}

// A line outside the document, -1 included, clears the mark.
void ListingEditor::MarkLanding(int Line) {
    Landed = document()->findBlockByNumber(Line).isValid() ? Line : -1;
    UpdateMarks();
}

void ListingEditor::MarkBlockLines(const std::vector<int>& Lines) {
    if (Lines == Partners)
        return;
    Partners = Lines;
    UpdateMarks();
}

void ListingEditor::MarkFindings(const std::vector<std::size_t>& Lines) {
    Findings.clear();
    QTextBlock Block = document()->firstBlock();
    // The listing's lines before Block.
    std::size_t First = 0;
    for (const std::size_t Line : Lines) {
        while (Block.isValid()) {
            const auto Held =
                static_cast<std::size_t>(Block.text().count(QChar::LineSeparator)) + 1;
            if (Line < First + Held)
                break;
            First += Held;
            Block = Block.next();
        }
        // The lines are in order, so once the blocks run out the remaining lines lie past the end
        // too.
        if (!Block.isValid())
            break;
        // Several lines in one block come one after another, so comparing with the last mark is
        // enough to mark the block once.
        if (Findings.isEmpty() || Findings.constLast().block() != Block)
            Findings.append(QTextCursor(Block));
    }
    UpdateMarks();
}

std::vector<int> ListingEditor::FindingLines() const {
    std::vector<int> Lines;
    for (const QTextCursor& Mark : Findings)
        Lines.push_back(Mark.blockNumber());
    return Lines;
}

// setExtraSelections replaces the whole list, so the three kinds of mark are rebuilt together.
// Later entries are painted over earlier ones: a landing covers an IF block's mark, which covers a
// finding.
void ListingEditor::UpdateMarks() {
    const QColor Base = palette().color(QPalette::Base);
    const QColor PartnerColour = Mixed(Base, palette().color(QPalette::Highlight), 0.2);
    const QColor LandingColour = Mixed(Base, palette().color(QPalette::Link), 0.35);
    // A red tint reads as a warning on a light and a dark background alike.
    const QColor FindingColour = Mixed(Base, QColor(220, 40, 40), 0.3);
    QList<QTextEdit::ExtraSelection> Marks;
    for (const QTextCursor& Mark : Findings)
        Marks.append(WholeLine(Mark.block(), FindingColour));
    // These are plain line numbers that do not follow edits, so a line may be gone by now and is
    // checked first.
    for (const int Line : Partners) {
        const QTextBlock Block = document()->findBlockByNumber(Line);
        if (Block.isValid())
            Marks.append(WholeLine(Block, PartnerColour));
    }
    const QTextBlock LandedBlock = document()->findBlockByNumber(Landed);
    if (Landed >= 0 && LandedBlock.isValid())
        Marks.append(WholeLine(LandedBlock, LandingColour));
    setExtraSelections(Marks);
}

// Last is included, and the loop also stops at the end of the document. End follows the position
// just past the last line changed: after a line of length 8 at position 0, hiding lines of lengths
// 10 and 12 marks positions 0 to 30 dirty.
void ListingEditor::SetLinesVisible(int First, int Last, bool Visible) {
    QTextBlock Block = document()->findBlockByNumber(First);
    const QTextBlock Before = Block.previous();
    int End = Block.position();
    for (int Line = First; Line <= Last && Block.isValid(); ++Line, Block = Block.next()) {
        Block.setVisible(Visible);
        End = Block.position() + Block.length();
    }
    // The layout takes the lines anew from the line before on, so that it
    // always sees more than one line change.
    const int From = Before.isValid() ? Before.position() : 0;
    document()->markContentsDirty(From, End - From);
    viewport()->update();
    Margin->update();
}

// A fold is not recorded anywhere: a visible line followed by a hidden one counts as folded. Code
// that hides lines therefore has to leave the heading line visible.
bool ListingEditor::IsFolded(int Line) const {
    const QTextBlock Block = document()->findBlockByNumber(Line);
    return Block.isValid() && Block.isVisible() && Block.next().isValid() &&
           !Block.next().isVisible();
}

bool ListingEditor::Fold(int Line) {
    if (IsFolded(Line))
        return false;
    const std::optional<std::size_t> End =
        FoldEnd(DocumentLines(*document()), static_cast<std::size_t>(Line));
    if (!End)
        return false;
    const int Cursor = textCursor().blockNumber();
    SetLinesVisible(Line + 1, static_cast<int>(*End), false);
    // A cursor left among the hidden lines would make the next cursor move there open the fold
    // again, so it goes to the heading line.
    if (Cursor > Line && Cursor <= static_cast<int>(*End))
        setTextCursor(QTextCursor(document()->findBlockByNumber(Line)));
    return true;
}

bool ListingEditor::Unfold(int Line) {
    if (!IsFolded(Line))
        return false;
    int Last = Line + 1;
    for (QTextBlock Block = document()->findBlockByNumber(Line + 1).next();
         Block.isValid() && !Block.isVisible(); Block = Block.next())
        ++Last;
    SetLinesVisible(Line + 1, Last, true);
    return true;
}

void ListingEditor::ToggleFold(int Line) {
    if (!Unfold(Line))
        Fold(Line);
}

// Climbs to the nearest visible line, which heads the hidden run, and unfolds it. The break ends
// the loop when no visible line stands above or nothing unfolds; otherwise it would run forever.
void ListingEditor::RevealLine(int Line) {
    QTextBlock Block = document()->findBlockByNumber(Line);
    while (Block.isValid() && !Block.isVisible()) {
        QTextBlock Head = Block.previous();
        while (Head.isValid() && !Head.isVisible())
            Head = Head.previous();
        if (!Head.isValid() || !Unfold(Head.blockNumber()))
            break;
    }
}

// Lines can be read once for the whole loop, because folding changes visibility and leaves text
// and line numbers alone.
void ListingEditor::FoldAllCharacters() {
    const DocumentLines Lines(*document());
    for (std::size_t Line = 0; Line < Lines.Count(); ++Line)
        if (ReadLine(Lines.Text(Line)).Role == LineRole::Name)
            Fold(static_cast<int>(Line));
}

// Looks for a hidden line first, so that a listing with nothing folded is not laid out again for
// no change.
void ListingEditor::UnfoldAll() {
    bool Hidden = false;
    for (QTextBlock Block = document()->firstBlock(); Block.isValid() && !Hidden;
         Block = Block.next())
        Hidden = !Block.isVisible();
    if (Hidden)
        SetLinesVisible(0, blockCount() - 1, true);
}

// The viewport's left margin and the margin widget must get the same width, or the widget would
// cover text or leave a gap.
void ListingEditor::UpdateMarginWidth(int Lines) {
    const int Width = MarginWidth(Lines < 0 ? blockCount() : Lines);
    setViewportMargins(Width, 0, 0, 0);
    const QRect Contents = contentsRect();
    Margin->setGeometry(QRect(Contents.left(), Contents.top(), Width, Contents.height()));
}

// On scrolling, the pixels already painted are shifted and only the uncovered strip needs
// painting; otherwise the changed band is repainted.
void ListingEditor::UpdateMargin(const QRect& Rect, int Scrolled) {
    if (Scrolled != 0)
        Margin->scroll(0, Scrolled);
    else
        Margin->update(0, Rect.y(), Margin->width(), Rect.height());
    if (Rect.contains(viewport()->rect()))
        UpdateMarginWidth();
}

void ListingEditor::resizeEvent(QResizeEvent* Event) {
    // The editor lays out every line again when its width changes, which
    // takes a long listing a good part of a second, although unwrapped
    // lines stay as they are. Once the width has settled is soon enough.
    if (Event->oldSize().width() != Event->size().width()) {
        // Reports the old width as equal to the new one, so the base class handles just the
        // height: growing from 800x600 to 900x700 is passed on as 900x600 to 900x700.
        const QResizeEvent SameWidth(Event->size(),
                                     QSize(Event->size().width(), Event->oldSize().height()));
        QPlainTextEdit::resizeEvent(const_cast<QResizeEvent*>(&SameWidth));
        WidthSettling->start();
    } else {
        QPlainTextEdit::resizeEvent(Event);
    }
    UpdateMarginWidth();
}

void ListingEditor::LayOutAtNewWidth() {
    // An old width of -1 differs from any real width, which makes the base class do the postponed
    // layout. The base is called directly, since this class's resizeEvent would start the timer
    // again.
    QResizeEvent NewWidth(size(), QSize(-1, size().height()));
    QPlainTextEdit::resizeEvent(&NewWidth);
}

void ListingEditor::changeEvent(QEvent* Event) {
    QPlainTextEdit::changeEvent(Event);
    if (Event->type() == QEvent::PaletteChange) {
        if (ListingHighlighter* Colours = Highlighter())
            Colours->UsePalette(palette());
        // The mark colours are mixed from the palette when the marks are built, so a new palette
        // needs them rebuilt.
        UpdateMarks();
    } else if (Event->type() == QEvent::FontChange) {
        UpdateMarginWidth();
    }
}

// Adds up block heights from the first visible block. A Y exactly on a border belongs to the lower
// line, and one below the last line gives -1.
int ListingEditor::LineAt(int Y) const {
    QTextBlock Block = firstVisibleBlock();
    qreal Top = blockBoundingGeometry(Block).translated(contentOffset()).top();
    while (Block.isValid() && Top <= Y) {
        const qreal Bottom = Top + blockBoundingRect(Block).height();
        if (Block.isVisible() && Y < Bottom)
            return Block.blockNumber();
        Block = Block.next();
        Top = Bottom;
    }
    return -1;
}

void ListingEditor::PaintMargin(QPaintEvent* Event) {
    QPainter Painter(Margin);
    Painter.fillRect(Event->rect(), palette().color(QPalette::Window));
    const QColor Quiet = palette().color(QPalette::PlaceholderText);
    const int LineHeight = fontMetrics().height();
    // With padding 4, numbers 24 wide and an offset column of 60, the numbers end at 28, the
    // offset text runs from 36 to 84 and the fold marks start at 88.
    const int NumbersRight = MarginPadding + NumbersWidth(blockCount());
    const int OffsetsLeft = NumbersRight + 2 * MarginPadding;
    const int OffsetsRight = NumbersRight + OffsetsWidth() - MarginPadding;
    const int MarkLeft = NumbersRight + OffsetsWidth();
    const int Mark = FoldMarksWidth();
    if (ShowOffsets) {
        // The offsets stand on a ground of their own between the numbers
        // and the fold marks.
        const QRect Column(NumbersRight + MarginPadding / 2, Event->rect().top(),
                           OffsetsWidth() - MarginPadding / 2, Event->rect().height());
        Painter.fillRect(
            Column, Mixed(palette().color(QPalette::Window), palette().color(QPalette::Base), 0.6));
    }
    QTextBlock Block = firstVisibleBlock();
    int Top = qRound(blockBoundingGeometry(Block).translated(contentOffset()).top());
    while (Block.isValid() && Top <= Event->rect().bottom()) {
        const int Bottom = Top + qRound(blockBoundingRect(Block).height());
        if (Block.isVisible() && Bottom >= Event->rect().top()) {
            const int Line = Block.blockNumber();
            Painter.setPen(Quiet);
            Painter.drawText(0, Top, NumbersRight, LineHeight, Qt::AlignRight,
                             QString::number(Line + 1));
            const QString Offset = OffsetText(Line);
            if (!Offset.isEmpty()) {
                QString Shown = Offset;
                if (const QString Machine = MachineText(Line); !Machine.isEmpty())
                    Shown += QLatin1Char(' ') + Machine;
                Painter.setPen(palette().color(QPalette::Text));
                Painter.drawText(OffsetsLeft, Top, OffsetsRight - OffsetsLeft, LineHeight,
                                 Qt::AlignLeft, Shown);
            }
            // MarginPressed applies the same test, so the lines that show a triangle are the ones
            // that answer a click. The triangle's box is centred: a Mark of 20 puts it from 6 to
            // 14.
            if (HeadsFold(Block.text().toStdString())) {
                // A triangle pointing right when folded, down when open.
                const QRectF Arrow(MarkLeft + Mark * 0.3, Top + Mark * 0.3, Mark * 0.4, Mark * 0.4);
                QPainterPath Triangle;
                if (IsFolded(Line)) {
                    Triangle.moveTo(Arrow.topLeft());
                    Triangle.lineTo(Arrow.right(), Arrow.center().y());
                    Triangle.lineTo(Arrow.bottomLeft());
                } else {
                    Triangle.moveTo(Arrow.topLeft());
                    Triangle.lineTo(Arrow.topRight());
                    Triangle.lineTo(Arrow.center().x(), Arrow.bottom());
                }
                Triangle.closeSubpath();
                Painter.fillPath(Triangle, Quiet);
            }
        }
        Block = Block.next();
        Top = Bottom;
    }
}

// The margin and the viewport start at the same height, so the click's Y serves LineAt unchanged.
// X is ignored: a click on the line number folds too.
void ListingEditor::MarginPressed(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    const int Line = LineAt(Event->position().toPoint().y());
    if (Line < 0)
        return;
    const QTextBlock Block = document()->findBlockByNumber(Line);
    if (HeadsFold(Block.text().toStdString()))
        ToggleFold(Line);
}

void ListingEditor::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton && (Event->modifiers() & Qt::ControlModifier)) {
        const QTextCursor At = cursorForPosition(Event->position().toPoint());
        // The cursor moves before the signal, so a receiver finds it on the clicked line. The
        // signal goes out whether or not that line holds a jump.
        setTextCursor(At);
        emit FollowRequested(At.blockNumber());
        Event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(Event);
}

// The line under the pointer is read only while Ctrl is held, which keeps ordinary mouse moves
// cheap.
void ListingEditor::ShowPointerFor(const QPoint& At, Qt::KeyboardModifiers Modifiers) {
    bool OnJump = false;
    if (Modifiers & Qt::ControlModifier) {
        const QString Line = cursorForPosition(At).block().text();
        OnJump = !ReadLine(Line.toStdString()).Jump.empty();
    }
    viewport()->setCursor(OnJump ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void ListingEditor::mouseMoveEvent(QMouseEvent* Event) {
    ShowPointerFor(Event->position().toPoint(), Event->modifiers());
    QPlainTextEdit::mouseMoveEvent(Event);
}

void ListingEditor::keyReleaseEvent(QKeyEvent* Event) {
    // Letting go of Ctrl sends no mouse move, so without this the hand would stay until the mouse
    // moved.
    if (Event->key() == Qt::Key_Control)
        viewport()->setCursor(Qt::IBeamCursor);
    QPlainTextEdit::keyReleaseEvent(Event);
}

} // namespace vo::app
