#include "app/ListingHighlighter.h"

#include "tokens/TokenFile.h"

#include <algorithm>

namespace vo::app {

QStringList GameKeywords() {
    // A token file with an empty author and every high byte on a line of its
    // own: the lines that read back as words are the keywords.
    VOByteArray Data(16, 0);
    Data[0] = 13;
    for (int Code = 128; Code < 256; ++Code) {
        Data.push_back(static_cast<std::uint8_t>(Code));
        Data.push_back(13);
    }
    QStringList Keywords;
    for (const std::string& Line : Detokenise(Data)) {
        const QString Word = QString::fromStdString(Line).trimmed();
        if (std::any_of(Word.cbegin(), Word.cend(), [](QChar c) { return c.isLetter(); }) &&
            !Word.startsWith(QStringLiteral("Author:")) && !Keywords.contains(Word))
            Keywords.append(Word);
    }
    return Keywords;
}

namespace {

// One alternation of all keywords, longest first so that ENDIF wins over END;
// a keyword that ends in a letter must end a word.
QString KeywordPattern(QStringList Keywords) {
    std::sort(Keywords.begin(), Keywords.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList Parts;
    for (const QString& Word : Keywords) {
        QString Part = QRegularExpression::escape(Word);
        if (Word.back().isLetterOrNumber())
            Part += QStringLiteral("\\b");
        Parts.append(Part);
    }
    return QStringLiteral("\\b(?:%1)").arg(Parts.join(QLatin1Char('|')));
}

} // namespace

ListingHighlighter::ListingHighlighter(QTextDocument* Document, const QStringList& Keywords)
    : QSyntaxHighlighter(Document) {
    KeywordFormat.setForeground(QColor(0x00, 0x00, 0xA0));
    KeywordFormat.setFontWeight(QFont::Bold);
    LabelFormat.setForeground(QColor(0x80, 0x00, 0x80));
    OffsetFormat.setForeground(QColor(0x00, 0x70, 0x00));
    SeparatorFormat.setForeground(QColor(0x80, 0x80, 0x80));

    if (!Keywords.isEmpty())
        Rules.push_back({QRegularExpression(KeywordPattern(Keywords)), &KeywordFormat});
    Rules.push_back({QRegularExpression(QStringLiteral("\\bLabel\\w*")), &LabelFormat});
    Rules.push_back({QRegularExpression(QStringLiteral("^[0-9A-F]{4}:")), &OffsetFormat});
    Rules.push_back({QRegularExpression(QStringLiteral("\\b0x[0-9A-F]{4,}\\b")), &OffsetFormat});
    Rules.push_back({QRegularExpression(QStringLiteral("^-{40}$")), &SeparatorFormat});
}

void ListingHighlighter::highlightBlock(const QString& Text) {
    for (const Rule& R : Rules) {
        auto Matches = R.Pattern.globalMatch(Text);
        while (Matches.hasNext()) {
            const QRegularExpressionMatch Match = Matches.next();
            setFormat(static_cast<int>(Match.capturedStart()),
                      static_cast<int>(Match.capturedLength()), *R.Format);
        }
    }
}

} // namespace vo::app
