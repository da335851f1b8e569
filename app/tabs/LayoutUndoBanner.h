// The strip a tab shows near its bottom edge after a layout change: a short message and an
// "Undo" button. It removes itself six seconds after it was last shown; while it shows, the
// undo key (Command-Z: Ctrl+Shift+Z here) in its window presses the button. Built only through
// its message constructor. Main thread only.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace Ombry {

class LayoutUndoBanner final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int hideAfterMilliseconds = 6000;

    explicit LayoutUndoBanner(const QString& message);
    ~LayoutUndoBanner() override;

    QLabel* label() const { return label_; }
    QPushButton* undoButton() const { return undoButton_; }
    // The pending removal; null once it fired or the owner stopped it.
    QTimer* timer() const { return timer_; }
    std::function<void()> onUndo;

    // Shows the message (label and accessible name).
    void setMessage(const QString& message);
    // (Re)starts the six seconds after which the banner removes itself.
    void show();
    // Stops the timer and takes the banner out of its parent (the owner's removal).
    void dismiss();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void undo();
    void stopTimer();
    bool isUndoKey(QEvent* event) const;

    QLabel* label_;
    QPushButton* undoButton_;
    QPointer<QTimer> timer_;
};

}  // namespace Ombry
