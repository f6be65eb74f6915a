// The outline beside the display: the characters of the listing with their
// ACTION and HITS handlers (those without a handler only when its menu's
// "Show All Characters" is ticked). It follows the cursor, and picking an entry
// asks to go to its line.
#pragma once

#include "objects/ListingReading.h"

#include <QTreeWidget>

#include <vector>

class QAction;

namespace vo::app {

class OutlinePane : public QTreeWidget {
    Q_OBJECT
  public:
    explicit OutlinePane(QWidget* Parent = nullptr);

    // Lists the outline's characters and handlers, folded open.
    void ShowOutline(std::vector<OutlineEntry> Outline);
    // Lists the characters without a handler too.
    void SetShowAll(bool All);
    bool ShowsAll() const;
    const std::vector<OutlineEntry>& Outline() const { return Entries; }
    // Marks the entry holding Line as current, without going anywhere.
    void FollowLine(int Line);
    // The line of the current entry, or -1.
    int CurrentLine() const;

  signals:
    void LinePicked(int Line);

  private:
    std::vector<OutlineEntry> Entries;
    // The row of each character of Entries, -1 for one not listed.
    std::vector<int> Rows;
    QAction* actShowAll;
    bool Following = false;
};

} // namespace vo::app
