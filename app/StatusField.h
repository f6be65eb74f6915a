// A field of the status bar that shows its text on one line, cut short with
// an ellipsis where the room ends, and whole in its tooltip. Its text stays
// what was set.
#pragma once

#include <QLabel>

namespace vo::app {

class StatusField : public QLabel {
    Q_OBJECT
  public:
    // Cut: where the ellipsis goes (the end for a message, the middle for a
    // path). Widest: the most room it asks for, in pixels (0: its text's).
    explicit StatusField(Qt::TextElideMode Cut, int Widest = 0, QWidget* Parent = nullptr);

    void SetText(const QString& Text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* Event) override;

  private:
    Qt::TextElideMode Cut;
    int Widest;
};

} // namespace vo::app
