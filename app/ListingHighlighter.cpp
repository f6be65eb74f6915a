#include "app/ListingHighlighter.h"

#include "tokens/TokenWords.h"

#include <algorithm>
#include <string_view>

namespace vo::app {

QStringList GameKeywords() {
    QStringList Keywords;
    for (const std::string_view Word : TokenWords)
        Keywords.append(QString::fromLatin1(Word.data(), static_cast<qsizetype>(Word.size())));
    return Keywords;
}

namespace {

constexpr qsizetype SeparatorLength = 40;
constexpr qsizetype OffsetDigits = 4;

bool IsUpperHex(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool AllUpperHex(QStringView Text) {
    return std::all_of(Text.begin(), Text.end(), IsUpperHex);
}

bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A raw statement line starts with its offset: four hex digits and a colon.
bool HasOffsetPrefix(QStringView Text) {
    return Text.size() > OffsetDigits && Text[OffsetDigits] == QLatin1Char(':') &&
           AllUpperHex(Text.first(OffsetDigits));
}

bool IsSeparator(QStringView Text) {
    return Text.size() == SeparatorLength &&
           std::all_of(Text.begin(), Text.end(), [](QChar c) { return c == QLatin1Char('-'); });
}

} // namespace

ListingHighlighter::ListingHighlighter(QTextDocument* Document, const QStringList& Words)
    : QSyntaxHighlighter(Document), Keywords(Words.cbegin(), Words.cend()) {
    KeywordFormat.setForeground(QColor(0x00, 0x00, 0xA0));
    KeywordFormat.setFontWeight(QFont::Bold);
    LabelFormat.setForeground(QColor(0x80, 0x00, 0x80));
    OffsetFormat.setForeground(QColor(0x00, 0x70, 0x00));
    SeparatorFormat.setForeground(QColor(0x80, 0x80, 0x80));
}

// The format of a whole word: a keyword, a label name, or a jump target.
const QTextCharFormat* ListingHighlighter::WordFormat(QStringView Word) const {
    if (Keywords.contains(Word.toString()))
        return &KeywordFormat;
    if (Word.startsWith(QLatin1String("Label")))
        return &LabelFormat;
    if (Word.size() >= 2 + OffsetDigits && Word.startsWith(QLatin1String("0x")) &&
        AllUpperHex(Word.mid(2)))
        return &OffsetFormat;
    return nullptr;
}

void ListingHighlighter::highlightBlock(const QString& Text) {
    if (IsSeparator(Text)) {
        setFormat(0, static_cast<int>(SeparatorLength), SeparatorFormat);
        return;
    }
    qsizetype i = 0;
    if (HasOffsetPrefix(Text)) {
        setFormat(0, static_cast<int>(OffsetDigits + 1), OffsetFormat);
        i = OffsetDigits + 1;
    }
    while (i < Text.size()) {
        if (!IsWordCharacter(Text[i])) {
            ++i;
            continue;
        }
        qsizetype End = i;
        while (End < Text.size() && IsWordCharacter(Text[End]))
            ++End;
        const QStringView Word = QStringView(Text).mid(i, End - i);
        // Keywords such as LOOK( take their opening parenthesis along.
        if (End < Text.size() && Text[End] == QLatin1Char('(') &&
            Keywords.contains(Word.toString() + QLatin1Char('('))) {
            ++End;
            setFormat(static_cast<int>(i), static_cast<int>(End - i), KeywordFormat);
        } else if (const QTextCharFormat* Format = WordFormat(Word)) {
            setFormat(static_cast<int>(i), static_cast<int>(End - i), *Format);
        }
        i = End;
    }
}

} // namespace vo::app
