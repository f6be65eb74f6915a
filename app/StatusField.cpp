/*
 * Leaves the full text in the label and shortens it at each paint, so a resize brings back as much
 * as fits.
 */
#include "app/StatusField.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace vo::app {

StatusField::StatusField(Qt::TextElideMode Where, int Most, QWidget* Parent)
    : QLabel(Parent), Cut(Where), Widest(Most) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StatusField::SetText(const QString& Text) {
    setText(Text);
    setToolTip(Text);
    updateGeometry();
}

QSize StatusField::sizeHint() const {
    QSize Hint = QLabel::sizeHint();
    // A text 500 pixels wide with Widest 300 asks for 300; 0 sets no cap.
    if (Widest > 0)
        Hint.setWidth(std::min(Hint.width(), Widest));
    return Hint;
}

QSize StatusField::minimumSizeHint() const {
    // Room for one wide letter and the ellipsis; QLabel's own hint would keep the window as wide
    // as the text.
    return {fontMetrics().horizontalAdvance(QStringLiteral("M...")),
            QLabel::minimumSizeHint().height()};
}

void StatusField::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    const QRect Room = contentsRect();
    const QString Shown = fontMetrics().elidedText(text(), Cut, Room.width());
    style()->drawItemText(&Painter, Room, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          Shown, foregroundRole());
}

} // namespace vo::app
