// The find bar under the display: a text to find, found forwards or
// backwards from the cursor, wrapping round at the end of the listing.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace vo::app {

class FindBar : public QWidget {
    Q_OBJECT
  public:
    explicit FindBar(QPlainTextEdit* Target, QWidget* Parent = nullptr);

    QLineEdit* findEdit;
    QToolButton* btnFindNext;
    QToolButton* btnFindPrevious;
    QToolButton* btnCloseFind;
    QLabel* lblFindResult;

    // Shows the bar with the text to find selected, ready to be typed over.
    void Open();
    void Close();

    // Selects the next (or previous) place of the text in the editor and
    // says whether there is one; with no text to find opens the bar.
    bool FindNext();
    bool FindPrevious();

  signals:
    // What a search found, for the status bar.
    void Reported(const QString& Message);

  protected:
    void keyPressEvent(QKeyEvent* Event) override;

  private:
    bool Find(bool Backward);

    QPlainTextEdit* Editor;
};

} // namespace vo::app
