// The window's messages, kept: what every load, save, convert and refusal
// came to, with full paths, newest last. Anything that reports to the user
// can add to it.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace vo::app {

class MessageLog : public QPlainTextEdit {
    Q_OBJECT
  public:
    // The log keeps this many messages; older ones go.
    static constexpr int MostMessages = 500;

    explicit MessageLog(QWidget* Parent = nullptr);

    // Adds a message, stamped with the time of day.
    void Add(const QString& Message);
    // The messages kept, oldest first, without their time stamps.
    QStringList Messages() const { return Kept; }

  private:
    QStringList Kept;
};

} // namespace vo::app
