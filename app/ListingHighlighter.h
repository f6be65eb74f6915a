// Colours for the listing in the display: keywords of the game language,
// labels, and the offsets of raw statement lines. Only formats change; the
// text is never touched.
#pragma once

#include <QSet>
#include <QStringList>
#include <QStringView>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace vo::app {

// The keyword texts of the game language, as the token decoder spells them.
QStringList GameKeywords();

class ListingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
  public:
    // Keywords: the words to show as keywords, by default the game's.
    explicit ListingHighlighter(QTextDocument* Document,
                                const QStringList& Keywords = GameKeywords());

    // The formats given to each kind of text, for whoever needs to tell them.
    QTextCharFormat KeywordFormat;
    QTextCharFormat LabelFormat;
    QTextCharFormat OffsetFormat;
    QTextCharFormat SeparatorFormat;

  protected:
    void highlightBlock(const QString& Text) override;

  private:
    const QTextCharFormat* WordFormat(QStringView Word) const;

    QSet<QString> Keywords;
};

} // namespace vo::app
