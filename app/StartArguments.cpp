/*
 * Describes the command line to Qt's parser, runs it, and splits the positional arguments into the
 * file to load and the rest.
 */
#include "app/StartArguments.h"

#include <QCommandLineParser>

namespace vo::app {

StartArguments ParseStartArguments(const QStringList& Arguments) {
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Decodes the token and object files of the game construction kit, shows "
                       "them as listings to edit, and writes them back."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    Parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("A file to load at start: a token, object or listing file, a disc image "
                       "(.ssd, .dsd), one file of a disc image as IMAGE:NAME or "
                       "IMAGE:SIDE:NAME, an MMB file (.mmb), one of its discs as MMB:N, or "
                       "a file on it as MMB:N:NAME."),
        QStringLiteral("[FILE]"));
    // process() does not return for help, version or an unknown option, so the lines below run for
    // accepted arguments alone.
    Parser.process(Arguments);
    StartArguments Start;
    QStringList Files = Parser.positionalArguments();
    // With "A B C", File becomes A, and B and C are left for Ignored.
    if (!Files.isEmpty())
        Start.File = Files.takeFirst();
    Start.Ignored = Files;
    return Start;
}

} // namespace vo::app
