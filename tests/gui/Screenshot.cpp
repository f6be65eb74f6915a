// Loads a sample game into the window as "vodecoder FILE" does, reports how
// long the load took until the listing was painted, and, when VO_SCREENSHOT
// names a file, saves a picture of the window there. Loads the file named on
// the command line (a host file, a disc image or IMAGE:NAME), a generated
// dense 64 KiB object file for "dense", or else the sample disc image, or
// the first sample game present.
//
//   --raw              load without tidying
//   --addresses        show each statement's machine address
//   --bytes            show each statement's bytes
//   --rename OLD=NEW   rename the label OLD to NEW, as F2 does
//   --follow TEXT      put the cursor on the first line holding TEXT and
//                      follow the jump there, as F12 does
#include "GuiTestSupport.h"

#include "app/ListingEditor.h"
#include "tools/DenseObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <cstdio>

using namespace vo::app;

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));

    QTemporaryDir Dir;
    QString Wanted;
    QString Follow;
    bool Raw = false;
    bool Addresses = false;
    bool Bytes = false;
    QString Rename;
    const QStringList Arguments = QApplication::arguments();
    for (qsizetype i = 1; i < Arguments.size(); ++i) {
        if (Arguments[i] == QStringLiteral("--raw"))
            Raw = true;
        else if (Arguments[i] == QStringLiteral("--addresses"))
            Addresses = true;
        else if (Arguments[i] == QStringLiteral("--bytes"))
            Bytes = true;
        else if (Arguments[i] == QStringLiteral("--rename") && i + 1 < Arguments.size())
            Rename = Arguments[++i];
        else if (Arguments[i] == QStringLiteral("--follow") && i + 1 < Arguments.size())
            Follow = Arguments[++i];
        else
            Wanted = Arguments[i];
    }
    QString Path = Wanted;
    if (Wanted.isEmpty()) {
        for (const char* Name : {"GAMES.ssd", "O.GAME", "eO.GAME", "T.GAME", "eT.GAME"}) {
            Path = QStringLiteral(VO_SOURCE_DIR "/samples/") + QString::fromUtf8(Name);
            if (QFileInfo::exists(Path))
                break;
        }
    }
    if (Wanted == QStringLiteral("dense")) {
        Path = Dir.filePath(QStringLiteral("O.DENSE"));
        test::WriteBytes(Path, vo::tools::MakeDenseObject(65536, vo::BaseVariant));
    }

    test::DrivenForm Driven;
    TVOMainForm& Form = *Driven.Form;
    Form.cbTidyCode->setChecked(!Raw);
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form))
        return 1;

    QElapsedTimer Timer;
    Timer.start();
    Form.RunCommand([&] { Form.OpenPath(Path); });
    test::WaitForLoad(Form);
    const qint64 Loaded = Timer.elapsed();
    Form.OutputDisplay->viewport()->repaint();
    const qint64 Painted = Timer.elapsed();
    std::printf("%s: %lld bytes, %d lines; loaded in %lld ms, painted after %lld ms\n",
                qPrintable(Path), static_cast<long long>(Form.LoadedData.size()),
                Form.OutputDisplay->blockCount(), static_cast<long long>(Loaded),
                static_cast<long long>(Painted));

    const auto LineHolding = [&Form](const QString& Text) {
        const int Line = test::LineOf(Form, Text);
        if (Line < 0)
            std::printf("error: no line holds \"%s\"\n", qPrintable(Text));
        return Line;
    };
    const auto PutCursorOn = [&Form](int Line) { test::PutCursorOn(Form, Line); };
    if (Addresses)
        test::Act(Form, "actShowAddresses")->trigger();
    if (Bytes)
        test::Act(Form, "actShowBytes")->trigger();
    if (!Rename.isEmpty()) {
        const int Line = LineHolding(QStringLiteral("LABEL ") + Rename.section('=', 0, 0));
        if (Line < 0)
            return 1;
        PutCursorOn(Line);
        Driven.Script->RenameAnswer = Rename.section('=', 1);
        Form.RunCommand([&] { Form.RenameLabelClick(); });
    }
    if (!Follow.isEmpty()) {
        const int Line = LineHolding(Follow);
        if (Line < 0)
            return 1;
        PutCursorOn(Line);
        Form.RunCommand([&] { Form.FollowJumpClick(); });
    }
    for (const QString& Error : Driven.Errors)
        std::printf("error: %s\n", qPrintable(Error));
    std::fflush(stdout);

    const QString Picture = qEnvironmentVariable("VO_SCREENSHOT");
    if (!Picture.isEmpty()) {
        QTest::qWait(200);
        if (!Form.grab().save(Picture))
            return 1;
    }
    return Driven.Errors.isEmpty() ? 0 : 1;
}
