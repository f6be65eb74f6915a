// Starts the decoder's one window, loads the file named on the command line,
// and runs the event loop until the window closes.
#include "app/StartArguments.h"
#include "app/VOMainUnit.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Scaling for the screen's pixel density is always on in Qt 6: design
    // sizes are device-independent pixels, so nothing needs to be turned on.
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(vo::app::ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    const vo::app::StartArguments Start = vo::app::ParseStartArguments(QApplication::arguments());
    for (const QString& File : Start.Ignored)
        std::fprintf(stderr, "vodecoder: %s: not loaded; the window loads one file at start\n",
                     qPrintable(File));

    vo::app::TVOMainForm VOMainForm;
    VOMainForm.show();
    if (!Start.File.isEmpty())
        VOMainForm.RunCommand([&] { VOMainForm.OpenPath(Start.File); });
    return QApplication::exec();
}
