// Starts the decoder's one window and runs the event loop until it closes.
#include "app/VOMainUnit.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Scaling for the screen's pixel density is always on in Qt 6: design
    // sizes are device-independent pixels, so nothing needs to be turned on.
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(vo::app::ApplicationTitle));
    vo::app::TVOMainForm VOMainForm;
    VOMainForm.show();
    return QApplication::exec();
}
