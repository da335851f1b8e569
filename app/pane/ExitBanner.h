// The banner over a pane whose program ended: the exit status with Restart and Close buttons.
// Return restarts while the keyboard is in the banner (the pane passes Return on from its
// surface); the message wraps, with the buttons under it, when one row is wider than the pane.
#pragma once

#include <QFrame>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace Ombry {

class ExitBanner final : public QFrame {
    Q_OBJECT
  public:
    explicit ExitBanner(int status, QWidget* parent = nullptr);
    std::function<void()> onRestart;
    std::function<void()> onClose;
    QPushButton* restartButton() const { return restart_; }
    QPushButton* closeButton() const { return close_; }
    QString message() const;
    // Lays the banner out for at most this width and answers the size it then needs.
    QSize sizeWithin(int width);

  private:
    // The width of the message and both buttons side by side, the message on one line.
    int oneRowWidth() const;

    QBoxLayout* row_;
    QPushButton* restart_;
    QPushButton* close_;
    QLabel* label_;
};

}  // namespace Ombry
