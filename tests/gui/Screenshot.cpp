// Loads a sample game into the window by a drop, reports how long the drop
// took until the listing was painted, and, when VO_SCREENSHOT names a file,
// saves a picture of the window there. Loads samples/O.GAME when present,
// else a generated dense 64 KiB object file.
#include "GuiTestSupport.h"

#include "tools/DenseObject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace vo::app;

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));

    QTemporaryDir Dir;
    QString Path = QStringLiteral(VO_SOURCE_DIR "/samples/O.GAME");
    if (argc > 1)
        Path = QString::fromLocal8Bit(argv[1]);
    if (!QFileInfo::exists(Path)) {
        Path = Dir.filePath(QStringLiteral("O.DENSE"));
        test::WriteBytes(Path, vo::tools::MakeDenseObject(65536, vo::BaseVariant));
    }

    test::DrivenForm Driven;
    TVOMainForm& Form = *Driven.Form;
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form))
        return 1;

    QElapsedTimer Timer;
    Timer.start();
    test::DropFiles(&Form, {Path});
    const qint64 Loaded = Timer.elapsed();
    Form.OutputDisplay->viewport()->repaint();
    const qint64 Painted = Timer.elapsed();
    std::printf("%s: %lld bytes, %d lines; loaded in %lld ms, painted after %lld ms\n",
                qPrintable(Path), static_cast<long long>(Form.LoadedData.size()),
                Form.OutputDisplay->blockCount(), static_cast<long long>(Loaded),
                static_cast<long long>(Painted));
    for (const QString& Error : Driven.Errors)
        std::printf("error: %s\n", qPrintable(Error));

    const QString Picture = qEnvironmentVariable("VO_SCREENSHOT");
    if (!Picture.isEmpty()) {
        QTest::qWait(200);
        if (!Form.grab().save(Picture))
            return 1;
    }
    return Driven.Errors.isEmpty() ? 0 : 1;
}
