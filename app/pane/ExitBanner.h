// The banner over a pane whose program ended: the exit status with Restart and Close buttons.
#pragma once

#include <QFrame>
#include <functional>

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

  private:
    QPushButton* restart_;
    QPushButton* close_;
    QLabel* label_;
};

}  // namespace Ombry
