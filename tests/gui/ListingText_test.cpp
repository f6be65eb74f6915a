// Listing lines to display text and back.
#include "app/ListingText.h"

#include <QTest>

using namespace vo;
using namespace vo::app;

// Checks that a listing turned into display text and read back keeps its lines, that the pound
// sign's two UTF-8 bytes show as one character, and that Qt's own separators split lines. The
// metatype lets QFETCH hand a Listing from a data row to the test.
Q_DECLARE_METATYPE(vo::Listing)

class ListingTextTest : public QObject {
    Q_OBJECT
  private slots:
    void linesSurviveTheDisplay_data() {
        QTest::addColumn<Listing>("Lines");
        QTest::newRow("no lines") << Listing{};
        QTest::newRow("header") << Listing{"Author: JO", std::string(40, '-')};
        QTest::newRow("empty lines inside and at the end") << Listing{"a", "", "  b", ""};
        // The literal is split because the hex escape would take the 5 as another digit.
        QTest::newRow("pound sign") << Listing{"SCORE(\xC2\xA3"
                                               "5)",
                                               "\xC2\xA3"};
        QTest::newRow("one empty line then text") << Listing{"", "x"};
    }

    void linesSurviveTheDisplay() {
        QFETCH(Listing, Lines);
        QVERIFY(TextToListing(ListingToText(Lines)) == Lines);
    }

    void poundSignShowsAsOneCharacter() {
        QCOMPARE(ListingToText({"\xC2\xA3"
                                "1",
                                "x"}),
                 QString::fromUtf8("\u00A31\nx"));
    }

    void editorSeparatorsSplitLines() {
        const QString Text = QStringLiteral("a") + QChar(QChar::ParagraphSeparator) + "b" +
                             QChar(QChar::LineSeparator) + "c";
        QVERIFY((TextToListing(Text) == Listing{"a", "b", "c"}));
        // A null string gives no lines, not one empty line.
        QVERIFY(TextToListing(QString()).empty());
    }
};

QTEST_MAIN(ListingTextTest)
#include "ListingText_test.moc"
