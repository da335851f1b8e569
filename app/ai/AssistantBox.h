// The assistant box at the top of an options panel: the person describes in words what the
// command should do, the on-device model writes one line of that command from its manual page,
// and the box shows the line with the meaning of each option, orange warnings where the answer
// strays from the page, and buttons that put it at the prompt or copy it. Nothing runs. Without
// the model it shows a one-line note instead.
//
// Only the latest request can change the box: a new question cancels the one before, and a late
// answer of a cancelled request or of a box that is gone is dropped. The answer's commands are
// checked against the manual pages it is given, on their queue, never on the main thread, and
// the result comes back to the main thread. Main thread only.
#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/ai/CommandAssistant.h"
#include "OmbryLibrary/ai/CommandAssistantModel.h"
#include "OmbryLibrary/ai/ManPage.h"
#include "platform/async/Task.h"

namespace OmbryLibrary {
class ManPageSource;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace Ombry {

class AssistantBox final : public QWidget {
    Q_OBJECT
  public:
    using Operation = std::function<void(const std::string&)>;
    using Checked = OmbryLibrary::CommandAssistant::Checked;
    using Result = OmbryLibrary::CommandAssistantModel::Result;

    // What the box asks the model with: whether it is available (asked once, at configuration)
    // and the request itself. The application's is the system's on-device model.
    struct Model {
        std::function<bool()> isAvailable;
        std::function<OmbryAsync::Awaitable<Result>(std::string request, std::string command,
                                                    std::string line, OmbryLibrary::ManPage page)>
            suggest;
    };
    static Model systemModel();

    // A "busy" model (the superseded request still ending) is asked this many times in all,
    // with this pause between; then the busy error is shown.
    static constexpr int busyAttempts = 40;
    static constexpr std::chrono::milliseconds busyPause{250};

    // Asks the model; checks its answers against the pages, which must outlive the box's checks
    // (the source waits for its queued work as it goes).
    AssistantBox(Model model, OmbryLibrary::ManPageSource& pages, QWidget* parent = nullptr);
    ~AssistantBox() override;

    void configure(const std::string& command, const OmbryLibrary::ManPage& page,
                   const std::string& line, std::optional<Operation> replace);
    // The input's action (Return).
    void ask();
    void show(const Checked& answer);
    void useMain();
    void useAlternative();
    void copyMain();

    // Whether a proposed line may go to the prompt: no line break, control character or DEL.
    static bool fitsOnePromptLine(const std::string& line);
    static QString multiLineWarning();
    static QString unavailableNote();
    static QString hintText(const QString& command);
    static QString verdictText(const Checked& answer, const QString& command);

    bool isActive() const { return isActive_; }
    QLineEdit* field() const { return field_; }
    QLabel* status() const { return status_; }
    QWidget* result() const { return result_; }
    const std::optional<Checked>& current() const { return current_; }
    // The texts of the answer area's rows, top to bottom (buttons by their titles).
    QStringList resultTexts() const;
    QPushButton* button(const QString& title) const;

  private:
    // The model's answer for request number `request`, back on the main thread.
    void answered(std::uint64_t request, Result result);
    void addRow(const QString& text, const QFont& font, std::optional<QColor> colour);

    Model model_;
    OmbryLibrary::ManPageSource& pages_;
    QLineEdit* field_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* result_ = nullptr;
    QVBoxLayout* resultRows_ = nullptr;
    bool isActive_ = false;
    std::string command_;
    OmbryLibrary::ManPage page_;
    std::string line_;
    std::optional<Operation> replace_;
    OmbryAsync::Task task_;
    // Grows with every request: an answer is shown only for the latest.
    std::uint64_t request_ = 0;
    std::optional<Checked> current_;
};

}  // namespace Ombry
