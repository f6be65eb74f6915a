// The window's file dialogs, behind interfaces so that a test can answer or
// cancel them.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vo::app {

// Asks for a file to load, starting in Folder (empty: the dialog's own
// choice). Returns the chosen path, or an empty string when the user cancels.
class OpenFileDialog {
  public:
    virtual ~OpenFileDialog() = default;
    virtual QString Run(QWidget* Parent, const QString& Folder) = 0;
};

// Asks where to save, starting in Folder (empty: no folder of its own) with
// FileName proposed. Returns the chosen path, or an empty string on cancel.
class SaveFileDialog {
  public:
    virtual ~SaveFileDialog() = default;
    virtual QString Run(QWidget* Parent, const QString& Folder, const QString& FileName) = 0;
};

// The open dialog's file filters: everything the window reads first, then
// kit files, listings and disc images apart, then all files.
QStringList OpenDialogFilters();

// The desktop's own dialogs. The open dialog offers the filters above; the
// save dialog has none and asks before replacing a file, as the toolkit does
// by default.
class QtOpenFileDialog : public OpenFileDialog {
  public:
    QString Run(QWidget* Parent, const QString& Folder) override;
};

class QtSaveFileDialog : public SaveFileDialog {
  public:
    QString Run(QWidget* Parent, const QString& Folder, const QString& FileName) override;
};

} // namespace vo::app
