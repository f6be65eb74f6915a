// What the window remembers between runs, in the user's settings: the files
// loaded last, newest first, and the folder the open dialog starts in.
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace vo::app {

inline constexpr int MostRecentFiles = 8;

QStringList RecentFiles(const QSettings& Settings);
// Puts Path first, once, and keeps at most MostRecentFiles.
void AddRecentFile(QSettings& Settings, const QString& Path);
void RemoveRecentFile(QSettings& Settings, const QString& Path);

QString LastFolder(const QSettings& Settings);
void SetLastFolder(QSettings& Settings, const QString& Folder);

} // namespace vo::app
