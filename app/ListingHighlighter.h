// Colours for the listing in the display: keywords of the game language,
// flag names, labels, the offsets of raw statement lines and of the offset
// column, and separators.
// Only formats change; the text is never touched. The colours are worked
// out from the palette, so that they stay readable on a light or a dark
// background.
#pragma once

#include <QPalette>
#include <QSet>
#include <QStringList>
#include <QStringView>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <optional>

namespace vo::app {

// The keyword texts of the game language, as the token decoder spells them.
QStringList GameKeywords();
// Every flag name a listing shows: the type flags and UserFlag0 to UserFlag7.
QStringList GameFlagNames();

// The contrast ratio of two colours, from 1 (the same) to 21 (black on
// white), as accessibility guidelines define it.
double ContrastRatio(const QColor& A, const QColor& B);

class ListingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
  public:
    // Keywords: the words to show as keywords, by default the game's. Flag
    // names take the flag format even where they are keywords too.
    explicit ListingHighlighter(QTextDocument* Document,
                                const QStringList& Keywords = GameKeywords(),
                                const QPalette& Palette = QPalette());

    // Works the colours out anew for the palette's text background and
    // highlights the whole document again.
    void UsePalette(const QPalette& Palette);

    // The formats given to each kind of text, for whoever needs to tell them.
    QTextCharFormat KeywordFormat;
    QTextCharFormat FlagFormat;
    QTextCharFormat LabelFormat;
    QTextCharFormat OffsetFormat;
    QTextCharFormat SeparatorFormat;

  protected:
    void highlightBlock(const QString& Text) override;

  private:
    void MakeFormats(const QPalette& Palette);
    const QTextCharFormat* WordFormat(QStringView Word) const;
    bool DocumentHasOffsetColumn() const;

    QSet<QString> Keywords;
    QSet<QString> Flags;
    // Whether the lines had the offset column when last coloured.
    std::optional<bool> OffsetColumnSeen;
};

} // namespace vo::app
