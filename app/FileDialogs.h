// The window's file dialogs, behind interfaces so that a test can answer or
// cancel them.
#pragma once

#include <QString>

class QWidget;

namespace vo::app {

// Asks for a file to load. Returns the chosen path, or an empty string when
// the user cancels.
class OpenFileDialog {
  public:
    virtual ~OpenFileDialog() = default;
    virtual QString Run(QWidget* Parent) = 0;
};

// Asks where to save, starting in Folder (empty: no folder of its own) with
// FileName proposed. Returns the chosen path, or an empty string on cancel.
class SaveFileDialog {
  public:
    virtual ~SaveFileDialog() = default;
    virtual QString Run(QWidget* Parent, const QString& Folder, const QString& FileName) = 0;
};

// The desktop's own dialogs: no filter; the save dialog asks before replacing
// a file, as the toolkit does by default.
class QtOpenFileDialog : public OpenFileDialog {
  public:
    QString Run(QWidget* Parent) override;
};

class QtSaveFileDialog : public SaveFileDialog {
  public:
    QString Run(QWidget* Parent, const QString& Folder, const QString& FileName) override;
};

} // namespace vo::app
