// The files of an open disc image, listed beside the display with their
// length, load and execution addresses and lock; picking one asks the
// window to load it. Problems found in the catalogue are shown under the
// list.
#pragma once

#include "app/Document.h"
#include "disk/Catalogue.h"
#include "disk/Mmb.h"

#include <vector>

#include <QWidget>

class QAction;
class QLabel;
class QTreeWidget;

namespace vo::app {

class ImageList : public QWidget {
    Q_OBJECT
  public:
    explicit ImageList(QWidget* Parent = nullptr);

    QLabel* lblImageTitle;
    // One row per file (a heading row per side of a .dsd), in the columns
    // below.
    QTreeWidget* lstImageFiles;
    enum Columns { NameColumn, LengthColumn, LoadColumn, ExecColumn, LockedColumn, ColumnCount };
    QLabel* lblImageProblems;
    // The context menu's commands, on the file of the current row.
    QAction* actRemoveImageFile;
    QAction* actRenameImageFile;
    QAction* actLockImageFile;
    QAction* actUnlockImageFile;

    // Lists the catalogue's entries under the image's name; nothing picked.
    // For an MMB file, Discs are its discs, one row each with its title and
    // state, the entries of disc OpenDisc (-1: none) under its row.
    void ShowCatalogue(const QString& ImageName, const disk::Catalogue& Catalogue,
                       disk::ImageLayout Layout, const std::vector<disk::MmbDisc>* Discs = nullptr,
                       int OpenDisc = -1);
    // The list row of disc Disc of an MMB file, or -1.
    int RowOfDisc(int Disc) const;
    // Marks entry Index of the catalogue as the one loaded (-1: none),
    // without asking for it to be loaded.
    void MarkLoaded(int Index);
    int LoadedEntry() const { return Loaded; }
    // The list row of entry Index, or -1.
    int RowOf(int Index) const;
    // The width the list needs to show every column whole.
    int WidthWanted() const;

  signals:
    // The user picked entry Index of the catalogue.
    void EntryPicked(int Index);
    // The user picked disc Disc of the MMB file.
    void DiscPicked(int Disc);
    // The user asked to remove, rename, lock or unlock entry Index.
    void RemoveRequested(int Index);
    void RenameRequested(int Index);
    void LockRequested(int Index, bool Locked);

  private:
    // The entry of the current row, or -1.
    int CurrentEntry() const;
    void UpdateFileActions();

    int Loaded = -1;
    int OpenedDisc = -1;
    std::vector<bool> EntryLocked; // by entry, as last shown
};

} // namespace vo::app
