/*
 * Keeps two stacks of cursors, newest last; going back or forward puts the caller's place on one
 * and takes the target off the other.
 */
#include "app/PlaceHistory.h"

namespace vo::app {

void PlaceHistory::Leave(const QTextCursor& Here) {
    Ahead.clear();
    // A position left twice running is kept once.
    if (!Behind.isEmpty() && Behind.constLast().position() == Here.position())
        return;
    Behind.append(Here);
    while (Behind.size() > MostPlaces)
        Behind.removeFirst();
}

std::optional<QTextCursor> PlaceHistory::Back(const QTextCursor& Here) {
    if (Behind.isEmpty())
        return std::nullopt;
    Ahead.append(Here);
    return Behind.takeLast();
}

std::optional<QTextCursor> PlaceHistory::Forward(const QTextCursor& Here) {
    if (Ahead.isEmpty())
        return std::nullopt;
    Behind.append(Here);
    return Ahead.takeLast();
}

void PlaceHistory::Clear() {
    Behind.clear();
    Ahead.clear();
}

} // namespace vo::app
