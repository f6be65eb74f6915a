#include "app/DisplayDocument.h"

#include "app/ListingHighlighter.h"
#include "app/ListingText.h"
#include "objects/ListingPlaces.h"
#include "objects/MatchStatement.h"

#include <QCoreApplication>
#include <QFont>
#include <QPalette>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <QThread>

#include <string>
#include <string_view>

namespace vo::app {

namespace {

// What a line of the display knows beside its text.
class LineFacts : public QTextBlockUserData {
  public:
    LineFacts(std::int64_t At, bool Cut) : Offset(At), Prefixed(Cut) {}
    std::int64_t Offset;
    // The line's statement prefix ("00F0: ") was taken off for the display,
    // where the margin shows the offset; the listing's line has it.
    bool Prefixed;
};

// The statement prefix a raw listing's line at Offset begins with, or
// nothing.
std::string PrefixOf(std::string_view Line, std::int64_t Offset) {
    if (Offset == NoOffset || StatementOffset(Line) != Offset)
        return {};
    std::string Prefix;
    AppendOffsetPrefix(Prefix, static_cast<std::size_t>(Offset));
    return Line.starts_with(Prefix) ? Prefix : std::string();
}

} // namespace

std::unique_ptr<QTextDocument> BuildDisplayDocument(const Listing& Lines,
                                                    const std::vector<std::int64_t>& Offsets,
                                                    const QFont& Font, const QPalette& Palette,
                                                    QThread* Owner) {
    auto Document = std::make_unique<QTextDocument>();
    Document->setDocumentLayout(new QPlainTextDocumentLayout(Document.get()));
    Document->setDefaultFont(Font);
    // Lines are never wrapped in the display; set here, the editor finds
    // nothing to lay out again when it takes the document.
    QTextOption Unwrapped = Document->defaultTextOption();
    Unwrapped.setWrapMode(QTextOption::NoWrap);
    Document->setDefaultTextOption(Unwrapped);
    Document->setUndoRedoEnabled(false);
    // The colours are worked out as the text goes in. The highlighter's own
    // first pass (over the empty document) is run here and now, so that it
    // never runs again over the whole text on the thread that shows it.
    auto* Colours = new ListingHighlighter(Document.get(), GameKeywords(), Palette);
    QCoreApplication::sendPostedEvents(Colours, QEvent::MetaCall);
    // Each offset shows once: in the margin, not again as the prefix of a
    // raw statement line.
    std::vector<bool> Prefixed(Lines.size(), false);
    Listing Shown;
    const Listing* Text = &Lines;
    if (!Offsets.empty()) {
        Shown = Lines;
        for (std::size_t i = 0; i < Shown.size() && i < Offsets.size(); ++i) {
            const std::size_t Cut = PrefixOf(Shown[i], Offsets[i]).size();
            if (Cut > 0) {
                Shown[i].erase(0, Cut);
                Prefixed[i] = true;
            }
        }
        Text = &Shown;
    }
    Document->setPlainText(ListingToText(*Text));
    if (!Offsets.empty()) {
        QTextBlock Block = Document->firstBlock();
        for (std::size_t i = 0; i < Offsets.size() && Block.isValid(); ++i, Block = Block.next())
            if (Offsets[i] != NoOffset)
                Block.setUserData(new LineFacts(Offsets[i], Prefixed[i]));
    }
    Document->setUndoRedoEnabled(true);
    Document->setModified(false);
    if (Owner != nullptr && Owner != QThread::currentThread())
        Document->moveToThread(Owner);
    return Document;
}

std::int64_t BlockOffset(const QTextBlock& Block) {
    const auto* Facts = dynamic_cast<const LineFacts*>(Block.userData());
    return Facts != nullptr ? Facts->Offset : NoOffset;
}

QString ListingTextOf(const QTextDocument& Document) {
    QString Text;
    for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
        if (Block != Document.firstBlock())
            Text += QLatin1Char('\n');
        const auto* Facts = dynamic_cast<const LineFacts*>(Block.userData());
        // A line emptied or split off by an edit is no statement any more.
        if (Facts != nullptr && Facts->Prefixed && !Block.text().isEmpty()) {
            std::string Prefix;
            AppendOffsetPrefix(Prefix, static_cast<std::size_t>(Facts->Offset));
            Text += QString::fromLatin1(Prefix);
        }
        Text += Block.text();
    }
    return Text;
}

std::size_t DocumentLines::Count() const {
    return static_cast<std::size_t>(Document.blockCount());
}

QTextBlock DocumentLines::BlockAt(std::size_t Line) const {
    if (Last.isValid() && Line == LastLine + 1)
        Last = Last.next();
    else if (Last.isValid() && Line + 1 == LastLine)
        Last = Last.previous();
    else if (!Last.isValid() || Line != LastLine)
        Last = Document.findBlockByNumber(static_cast<int>(Line));
    LastLine = Line;
    return Last;
}

std::string DocumentLines::Text(std::size_t Line) const {
    return BlockAt(Line).text().toStdString();
}

std::int64_t DocumentLines::Offset(std::size_t Line) const {
    return BlockOffset(BlockAt(Line));
}

} // namespace vo::app
