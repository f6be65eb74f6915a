/*
 * Shows each added message with a time stamp in a read-only text box and keeps it unstamped in a
 * list, both limited by MostMessages, the oldest going first.
 */
#include "app/MessageLog.h"

#include <QTime>

namespace vo::app {

MessageLog::MessageLog(QWidget* Parent) : QPlainTextEdit(Parent) {
    setObjectName(QStringLiteral("MessageLog"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setMaximumBlockCount(MostMessages);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void MessageLog::Add(const QString& Message) {
    Kept.append(Message);
    while (Kept.size() > MostMessages)
        Kept.removeFirst();
    appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + Message);
}

} // namespace vo::app
