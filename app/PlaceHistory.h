// Where the reader has been: the places left by following a jump, going to
// a label or offset, or picking an outline entry or a jump, to go back and
// forward through. Places are cursors, so they move with edits above them.
#pragma once

#include <QList>
#include <QTextCursor>

#include <optional>

namespace vo::app {

class PlaceHistory {
  public:
    static constexpr int MostPlaces = 100;

    // Here is left for another place: it goes on the way back, and the way
    // forward is forgotten.
    void Leave(const QTextCursor& Here);
    // The place before (after) Here, which goes on the other way; nothing at
    // the end.
    std::optional<QTextCursor> Back(const QTextCursor& Here);
    std::optional<QTextCursor> Forward(const QTextCursor& Here);
    bool CanGoBack() const { return !Behind.isEmpty(); }
    bool CanGoForward() const { return !Ahead.isEmpty(); }
    void Clear();

  private:
    QList<QTextCursor> Behind;
    QList<QTextCursor> Ahead;
};

} // namespace vo::app
