// The outline beside the display: the characters of the listing with their
// ACTION and HITS handlers. It follows the cursor, and picking an entry
// asks to go to its line.
#pragma once

#include "objects/ListingReading.h"

#include <QTreeWidget>

#include <vector>

namespace vo::app {

class OutlinePane : public QTreeWidget {
    Q_OBJECT
  public:
    explicit OutlinePane(QWidget* Parent = nullptr);

    // Lists the outline's characters and handlers, folded open.
    void ShowOutline(std::vector<OutlineEntry> Outline);
    const std::vector<OutlineEntry>& Outline() const { return Entries; }
    // Marks the entry holding Line as current, without going anywhere.
    void FollowLine(int Line);
    // The line of the current entry, or -1.
    int CurrentLine() const;

  signals:
    void LinePicked(int Line);

  private:
    std::vector<OutlineEntry> Entries;
    bool Following = false;
};

} // namespace vo::app
