/*
 * Reads and writes two values in the settings passed in; adding or removing a recent file reads
 * the stored list, changes it and writes it back whole.
 */
#include "app/RecentFiles.h"

#include <QSettings>

namespace vo::app {

namespace {

const QString RecentKey = QStringLiteral("RecentFiles");
const QString FolderKey = QStringLiteral("LastFolder");

} // namespace

QStringList RecentFiles(const QSettings& Settings) {
    return Settings.value(RecentKey).toStringList();
}

void AddRecentFile(QSettings& Settings, const QString& Path) {
    QStringList Files = RecentFiles(Settings);
    // Taking out an earlier entry first makes a reloaded file move to the front instead of
    // standing twice; paths match by exact spelling, case included.
    Files.removeAll(Path);
    Files.prepend(Path);
    while (Files.size() > MostRecentFiles)
        Files.removeLast();
    Settings.setValue(RecentKey, Files);
}

void RemoveRecentFile(QSettings& Settings, const QString& Path) {
    QStringList Files = RecentFiles(Settings);
    Files.removeAll(Path);
    Settings.setValue(RecentKey, Files);
}

QString LastFolder(const QSettings& Settings) {
    return Settings.value(FolderKey).toString();
}

void SetLastFolder(QSettings& Settings, const QString& Folder) {
    Settings.setValue(FolderKey, Folder);
}

} // namespace vo::app
