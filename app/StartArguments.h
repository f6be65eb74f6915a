// The window's command line: vodecoder [FILE].
#pragma once

#include <QString>
#include <QStringList>

namespace vo::app {

struct StartArguments {
    QString File;        // to load at start; empty for none
    QStringList Ignored; // further files, which are not loaded
};

// Reads the program's arguments (the program's name first). --help and
// --version print their text and end the program, and so does an unknown
// option, with a message.
StartArguments ParseStartArguments(const QStringList& Arguments);

} // namespace vo::app
