// The small tool window in which the person sees the local prediction model's state and acts on
// it: turn on and download, cancel, try again, turn off, remove. It redraws from the controller
// after every change of state. Kept when closed, hidden while the application is inactive. Main
// thread only.
#pragma once

#include <QWidget>
#include <memory>

#include "OmbryLibrary/ai/LocalModelController.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ombry {

class LocalModelPanel final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 460;
    static constexpr int height = 210;
    static constexpr int margin = 18;
    static constexpr int spacing = 12;
    static constexpr int contentWidth = 424;

    // The application's panel (over sharedLocalModel()) is the composition root's.
    explicit LocalModelPanel(std::shared_ptr<OmbryLibrary::LocalModelController> controller,
                             QWidget* parent = nullptr);

    // The description with the model's download size and the host it comes from.
    static QString description();
    void update();
    void primaryAction();
    void secondaryAction();
    // Refreshes the state, redraws, centres on the screen and comes to the front.
    void showPanel();

    QLabel* status() const { return status_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* primary() const { return primary_; }
    QPushButton* secondary() const { return secondary_; }

  private:
    std::shared_ptr<OmbryLibrary::LocalModelController> controller_;
    QLabel* status_;
    QProgressBar* bar_;
    QPushButton* primary_;
    QPushButton* secondary_;
};

}  // namespace Ombry
