#include "app/ListingHighlighter.h"

#include "common/ListingGrammar.h"
#include "objects/ObjectFile.h"
#include "tokens/TokenWords.h"

#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace vo::app {

namespace {

constexpr qsizetype OffsetDigits = 4;
constexpr int UserFlags = 8;

// Text this far from the background in contrast reads well.
constexpr double ReadableContrast = 4.5;

// The hues of the kinds of text, in degrees.
constexpr int KeywordHue = 220;
constexpr int FlagHue = 25;
constexpr int LabelHue = 290;
constexpr int OffsetHue = 130;

QString Latin1(std::string_view Word) {
    return QString::fromLatin1(Word.data(), static_cast<qsizetype>(Word.size()));
}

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

double Luminance(const QColor& Colour) {
    const auto Linear = [](double Channel) {
        return Channel <= 0.03928 ? Channel / 12.92 : std::pow((Channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(Colour.redF()) + 0.7152 * Linear(Colour.greenF()) +
           0.0722 * Linear(Colour.blueF());
}

// A colour of the hue that reads on the background: the most saturated
// lightness, moving away from the background's, that gives enough contrast.
QColor ReadableColour(int Hue, const QColor& Background) {
    const bool DarkBackground = Luminance(Background) < 0.18;
    QColor Colour;
    for (int Step = 0; Step <= 50; ++Step) {
        const int Lightness = DarkBackground ? 128 + Step * 127 / 50 : 128 - Step * 128 / 50;
        Colour = QColor::fromHsl(Hue, 200, Lightness);
        if (ContrastRatio(Colour, Background) >= ReadableContrast)
            break;
    }
    return Colour;
}

// Grey between the text and its background, as readable as the others.
QColor QuietColour(const QPalette& Palette) {
    const QColor Text = Palette.color(QPalette::Text);
    const QColor Base = Palette.color(QPalette::Base);
    QColor Colour = Text;
    for (int Percent = 50; Percent >= 0; Percent -= 5) {
        const auto Mix = [&](int A, int B) { return (A * (100 - Percent) + B * Percent) / 100; };
        Colour = QColor(Mix(Text.red(), Base.red()), Mix(Text.green(), Base.green()),
                        Mix(Text.blue(), Base.blue()));
        if (ContrastRatio(Colour, Base) >= ReadableContrast)
            break;
    }
    return Colour;
}

} // namespace

QStringList GameKeywords() {
    QStringList Keywords;
    for (const std::string_view Word : TokenWords)
        Keywords.append(Latin1(Word));
    return Keywords;
}

QStringList GameFlagNames() {
    QStringList Names;
    for (const std::string_view Name : TypeFlagNames)
        Names.append(Latin1(Name));
    for (int n = 0; n < UserFlags; ++n)
        Names.append(QStringLiteral("UserFlag%1").arg(n));
    return Names;
}

double ContrastRatio(const QColor& A, const QColor& B) {
    const double LA = Luminance(A);
    const double LB = Luminance(B);
    return (std::max(LA, LB) + 0.05) / (std::min(LA, LB) + 0.05);
}

ListingHighlighter::ListingHighlighter(QTextDocument* Document, const QStringList& Words,
                                       const QPalette& Palette)
    : QSyntaxHighlighter(Document), Keywords(Words.cbegin(), Words.cend()) {
    const QStringList FlagNames = GameFlagNames();
    Flags = QSet<QString>(FlagNames.cbegin(), FlagNames.cend());
    MakeFormats(Palette);
}

void ListingHighlighter::UsePalette(const QPalette& Palette) {
    MakeFormats(Palette);
    rehighlight();
}

void ListingHighlighter::MakeFormats(const QPalette& Palette) {
    const QColor Base = Palette.color(QPalette::Base);
    KeywordFormat = QTextCharFormat();
    KeywordFormat.setForeground(ReadableColour(KeywordHue, Base));
    KeywordFormat.setFontWeight(QFont::Bold);
    FlagFormat = QTextCharFormat();
    FlagFormat.setForeground(ReadableColour(FlagHue, Base));
    LabelFormat = QTextCharFormat();
    LabelFormat.setForeground(ReadableColour(LabelHue, Base));
    OffsetFormat = QTextCharFormat();
    OffsetFormat.setForeground(ReadableColour(OffsetHue, Base));
    SeparatorFormat = QTextCharFormat();
    SeparatorFormat.setForeground(QuietColour(Palette));
}

// The format of a whole word: a flag name, a keyword, a label name, or a
// jump target.
const QTextCharFormat* ListingHighlighter::WordFormat(QStringView Word) const {
    const QString Text = Word.toString();
    if (Flags.contains(Text))
        return &FlagFormat;
    if (Keywords.contains(Text))
        return &KeywordFormat;
    if (Word.startsWith(QLatin1String("Label")))
        return &LabelFormat;
    if (Word.size() >= 2 + OffsetDigits && Word.startsWith(QLatin1String("0x")) &&
        AllUpperHex(Word.mid(2)))
        return &OffsetFormat;
    return nullptr;
}

// Whether the document's lines begin with the offset column of vo list
// --offsets, as its first line that is not blank tells.
bool ListingHighlighter::DocumentHasOffsetColumn() const {
    for (QTextBlock Block = document()->firstBlock(); Block.isValid(); Block = Block.next()) {
        const QString Line = Block.text();
        if (!Line.trimmed().isEmpty())
            return HasOffsetColumn(Line.toStdString());
    }
    return false;
}

void ListingHighlighter::highlightBlock(const QString& Text) {
    // Whether lines have the offset column is the document's first line's
    // to tell: when that changes, every line is coloured again.
    const bool Columned = DocumentHasOffsetColumn();
    if (OffsetColumnSeen && *OffsetColumnSeen != Columned)
        QMetaObject::invokeMethod(this, &QSyntaxHighlighter::rehighlight, Qt::QueuedConnection);
    OffsetColumnSeen = Columned;
    // What kind of line it is, by the one grammar of listing lines; the
    // words within it are coloured here.
    const std::string Line = Text.toStdString();
    std::string_view Rest = Line;
    if (Columned) {
        const OffsetColumn Column = SplitOffsetColumn(Line);
        Rest = Column.Rest;
        if (Column.Offset) // its digits, before the blank
            setFormat(0, static_cast<int>(Line.size() - Rest.size() - 1), OffsetFormat);
    }
    // The column is ASCII, so as many characters as bytes.
    const auto Start = static_cast<qsizetype>(Line.size() - Rest.size());
    const ListingLine Read = ReadListingLine(Rest);
    if (Read.Kind == LineKind::Separator) {
        setFormat(static_cast<int>(Start), static_cast<int>(SeparatorLineLength), SeparatorFormat);
        return;
    }
    qsizetype i = Start;
    if (Read.Offset) { // a raw statement line: its offset, up to the colon
        const qsizetype Colon = Text.indexOf(QLatin1Char(':'), Start) + 1;
        setFormat(static_cast<int>(Start), static_cast<int>(Colon - Start), OffsetFormat);
        i = Colon;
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
