// The display's document of a listing: its text, a plain-text layout, the
// listing's colours and the file offset of each line. It can be built away
// from the event thread, so that a long listing never stops the window, and
// read line by line by the listing readers.
#pragma once

#include "common/VOTypes.h"
#include "objects/ListingReading.h"

#include <QString>
#include <QTextBlock>

#include <cstdint>
#include <memory>
#include <vector>

class QFont;
class QPalette;
class QTextDocument;
class QThread;

namespace vo::app {

// Builds the document of Lines, keeping Offsets (one a line, or none at all)
// on its lines (a raw statement line shown without its offset prefix), laid out for a plain text
// editor in Font without wrapping lines, and coloured for Palette. Runs on any thread; the document
// it returns belongs to Owner's thread, ready to be shown there, with nothing to undo and no edits.
std::unique_ptr<QTextDocument> BuildDisplayDocument(const Listing& Lines,
                                                    const std::vector<std::int64_t>& Offsets,
                                                    const QFont& Font, const QPalette& Palette,
                                                    QThread* Owner);

// The text of the listing such a document shows, lines joined by line
// feeds: a raw statement line with the offset prefix the display leaves to
// the margin ("00F0: "), every other line as shown.
QString ListingTextOf(const QTextDocument& Document);

// The file offset kept on a line of such a document; NoOffset for none.
std::int64_t BlockOffset(const QTextBlock& Block);

// The lines of a document, for the listing readers. Reading lines one after
// another, up or down, costs no search.
class DocumentLines : public ListingLines {
  public:
    explicit DocumentLines(const QTextDocument& Shown) : Document(Shown) {}
    std::size_t Count() const override;
    std::string Text(std::size_t Line) const override;
    std::int64_t Offset(std::size_t Line) const override;

  private:
    QTextBlock BlockAt(std::size_t Line) const;

    const QTextDocument& Document;
    mutable QTextBlock Last;
    mutable std::size_t LastLine = 0;
};

} // namespace vo::app
