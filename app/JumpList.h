// The lines that jump to a place, listed under the display; picking one
// asks to go to it.
#pragma once

#include <QWidget>

#include <cstddef>
#include <vector>

class QLabel;
class QListWidget;

namespace vo::app {

class JumpList : public QWidget {
    Q_OBJECT
  public:
    explicit JumpList(QWidget* Parent = nullptr);

    QLabel* lblJumpsTitle;
    QListWidget* lstJumps;

    // Lists Lines (line numbers from 0), each shown as its text in Texts
    // (its offset and statement), under Title.
    void ShowJumps(const QString& Title, const std::vector<std::size_t>& Lines,
                   const QStringList& Texts);
    // The listed lines, in order.
    std::vector<int> ListedLines() const;

  signals:
    void LinePicked(int Line);
};

} // namespace vo::app
