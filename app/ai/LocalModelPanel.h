// The small tool window in which the person sees the local prediction model's state and acts on
// it: turn on and download, cancel, try again, turn off, remove, and choose a GGUF model file of
// their own. Without a pinned model nothing is offered for download: the panel says how to name
// a file and why a named one cannot be used. It redraws from the controller after every change
// of state; while a download runs only its figure and bar move. Kept when closed, hidden while
// the application is inactive. Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

    // Writes prediction.local_model_file.
    using ModelFileWriter = std::function<void(const std::string& path)>;

    // The application's panel (over the root's local model) is the composition root's.
    LocalModelPanel(std::shared_ptr<OmbryLibrary::LocalModelController> controller,
                    ModelFileWriter writeModelFile, QWidget* parent = nullptr);

    // What the model does and where it comes from: the person's own file with its size when one
    // is in use, the pinned model (its download size and host only while turning it on would
    // download it), or how to name a file when none can be downloaded.
    QString description() const;
    // "Downloading… N %" for a fraction from 0 to 1.
    static QString downloadingText(double fraction);
    void update();
    void primaryAction();
    void secondaryAction();
    // Opens the file chooser over the panel; a chosen file becomes the model file.
    void chooseModelFile();
    // Writes the file into the settings and turns the model on when the file is usable.
    void modelFileChosen(const QString& path);
    // Refreshes the state, redraws, centres on the screen and comes to the front.
    void showPanel();

    QLabel* status() const { return status_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* primary() const { return primary_; }
    QPushButton* secondary() const { return secondary_; }
    QPushButton* chooser() const { return chooser_; }
    QLabel* about() const { return about_; }

  private:
    std::shared_ptr<OmbryLibrary::LocalModelController> controller_;
    ModelFileWriter writeModelFile_;
    QLabel* about_;
    QLabel* status_;
    QProgressBar* bar_;
    QPushButton* primary_;
    QPushButton* secondary_;
    QPushButton* chooser_;
    // The state last drawn in full; a download's later reports redraw only its figure and bar.
    std::optional<OmbryLibrary::LocalModelController::State::Case> shownKind_;
};

}  // namespace Ombry
