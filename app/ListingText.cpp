/*
 * Converts between listing lines and display text with UTF-8 on the byte side, passing each length
 * along with its pointer so that no conversion depends on a terminating zero.
 */
#include "app/ListingText.h"

#include <QStringList>

namespace vo::app {

QString ListingToText(const Listing& Lines) {
    QString Text;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0)
            Text += QLatin1Char('\n');
        Text += QString::fromUtf8(Lines[i].data(), static_cast<qsizetype>(Lines[i].size()));
    }
    return Text;
}

Listing TextToListing(const QString& Text) {
    Listing Lines;
    if (Text.isEmpty())
        return Lines;
    QString Plain = Text;
    Plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    Plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // Empty parts are kept, so blank lines survive and a final line feed gives one more, empty
    // line: "A\n\nB\n" becomes "A", "", "B" and "".
    for (const QString& Line : Plain.split(QLatin1Char('\n'))) {
        const QByteArray Bytes = Line.toUtf8();
        Lines.emplace_back(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
    }
    return Lines;
}

std::string ToBytes(const QString& Text) {
    return Text.toStdString();
}

QString FromBytes(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

} // namespace vo::app
