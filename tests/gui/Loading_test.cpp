// Loading never stops the window: a big object file is read, decoded and
// laid out away from the event thread while timer events keep coming; a
// load that takes a while shows its progress and Cancel, and giving it up
// (or starting another) keeps the listing shown.
#include "GuiTestSupport.h"

#include "app/MessageLog.h"
#include "tools/DenseObject.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace vo;
using namespace vo::app;
using namespace vo::app::test;

namespace {

// A dense object file whose raw listing comes close to the most lines the
// display shows (some 160,000 lines). Past 64 KiB, its one long handler is
// too much to tidy: it is loaded with "Tidy Code" cleared.
constexpr std::size_t BigSize = 768 * 1024;
// The window is built so that no pause of the event loop takes more than
// 200 ms; measured by hand on the shared 2-core machine, the longest is
// about 165 ms. A shared machine running other tests beside this one can
// stretch any pause, so the test holds the loop to a second, which a load on
// the event thread (seconds for this file) would break.
constexpr qint64 LongestPauseMs = 1000;

} // namespace

class LoadingTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    QString Big;
    QString Small;

  private slots:
    void initTestCase() {
        Big = PlaceFile(Dir, "O.BIG", tools::MakeDenseObject(BigSize, BaseVariant));
        Small = PlaceFile(Dir, "T.SMALL", SampleTokenFile());
    }

    // Timer events posted every 10 ms all through the load come with no
    // long gap; the progress shows while the load runs, and the display takes
    // no edits until it has ended.
    void bigLoadKeepsTheEventLoopAnswering() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.cbTidyCode->setChecked(false);
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        DropFiles(&Form, {Small});

        QElapsedTimer Clock;
        qint64 Last = 0;
        qint64 Longest = 0;
        bool SawProgress = false;
        QTimer Tick;
        Tick.setInterval(10);
        connect(&Tick, &QTimer::timeout, this, [&] {
            const qint64 Now = Clock.elapsed();
            Longest = std::max(Longest, Now - Last);
            Last = Now;
            SawProgress = SawProgress || Part<QFrame>(Form, "LoadPanel")->isVisible();
        });
        Clock.start();
        Tick.start();
        Form.RunCommand([&] { Form.FormDropFiles({Big}); });
        QVERIFY(Form.IsLoading());
        QVERIFY(Form.OutputDisplay->isReadOnly());
        QVERIFY(!Form.cbTidyCode->isEnabled());
        QVERIFY(WaitForLoad(Form));
        // The new listing's first paints count too.
        QTest::qWait(300);
        Tick.stop();

        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Form.LoadedFileName, Big);
        QVERIFY(Form.OutputDisplay->blockCount() > 100000);
        QVERIFY2(Clock.elapsed() > Form.ProgressDelayMs() && SawProgress,
                 "the load should have taken long enough to show its progress");
        qInfo("the longest pause of the event loop: %lld ms", Longest);
        QVERIFY2(Longest <= LongestPauseMs,
                 qPrintable(QString("the event loop paused for %1 ms").arg(Longest)));
        QVERIFY(!Part<QFrame>(Form, "LoadPanel")->isVisible());
        QVERIFY(!Form.OutputDisplay->isReadOnly());
        QVERIFY(Form.cbTidyCode->isEnabled());

        // Decoding an object file again, given up: the listing and the tick
        // stay. A load given up keeps the worker busy meanwhile.
        DropFiles(&Form, {PlaceFile(Dir, "O.SMALL", ObjectFile(BaseVariant))});
        const QString Shown = Form.OutputDisplay->toPlainText();
        Form.SetProgressDelay(0);
        Form.RunCommand([&] { Form.FormDropFiles({Big}); });
        Form.CancelLoad();
        Driven.Script->DecodeAgainAnswer = true;
        QTest::mouseClick(Form.cbTidyCode, Qt::LeftButton);
        QCOMPARE(Driven.Script->DecodeAgainQuestions, QStringList{"O.SMALL"});
        QVERIFY(Form.IsLoading());
        QVERIFY(Form.cbTidyCode->isChecked());
        QTRY_VERIFY(Part<QFrame>(Form, "LoadPanel")->isVisible());
        QTest::mouseClick(Part<QPushButton>(Form, "btnCancelLoad"), Qt::LeftButton);
        QVERIFY(!Form.IsLoading());
        QVERIFY(!Form.cbTidyCode->isChecked());
        QCOMPARE(Form.OutputDisplay->toPlainText(), Shown);
        QCOMPARE(Driven.Errors, QStringList());
    }

    // Cancel (or Esc) gives up the load: the document, the display and its
    // edits stay, and what the load finds later is never shown. A load
    // started while another runs takes its place.
    void cancelKeepsTheDocumentShown() {
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.cbTidyCode->setChecked(false);
        Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        DropFiles(&Form, {Small});
        const QString Shown = Form.OutputDisplay->toPlainText();
        Form.SetProgressDelay(0);

        Form.RunCommand([&] { Form.FormDropFiles({Big}); });
        QTRY_VERIFY(Part<QFrame>(Form, "LoadPanel")->isVisible());
        QVERIFY(Part<QPushButton>(Form, "btnCancelLoad")->isVisible());
        QTest::mouseClick(Part<QPushButton>(Form, "btnCancelLoad"), Qt::LeftButton);
        QVERIFY(!Form.IsLoading());
        QVERIFY(!Part<QFrame>(Form, "LoadPanel")->isVisible());
        QCOMPARE(Form.LoadedFileName, Small);
        QVERIFY(Form.LoadedData == SampleTokenFile());
        QCOMPARE(Form.OutputDisplay->toPlainText(), Shown);
        QVERIFY(!Form.OutputDisplay->isReadOnly());
        QVERIFY2(Form.MessagesKept().constLast().startsWith("Gave up loading \"O.BIG\""),
                 qPrintable(Form.MessagesKept().constLast()));

        Form.RunCommand([&] { Form.FormDropFiles({Big}); });
        QTRY_VERIFY(Part<QFrame>(Form, "LoadPanel")->isVisible());
        QTest::keyClick(&Form, Qt::Key_Escape);
        QTRY_VERIFY(!Form.IsLoading());
        QCOMPARE(Form.OutputDisplay->toPlainText(), Shown);

        // Another load while one runs: only the last one shows, after the
        // ones given up have ended on the worker.
        const QString Other = PlaceFile(Dir, "eT.OTHER", SampleTokenFile());
        Form.RunCommand([&] { Form.FormDropFiles({Big}); });
        DropFiles(&Form, {Other});
        QCOMPARE(Form.LoadedFileName, Other);
        QTest::qWait(100);
        QCOMPARE(Form.LoadedFileName, Other);
        QCOMPARE(Driven.Errors, QStringList());
    }
};

QTEST_MAIN(LoadingTest)
#include "Loading_test.moc"
