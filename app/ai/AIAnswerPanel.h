// The small tool window that shows an on-device answer about one pane: a headline with the
// backend's badge, the progress line or the selectable answer, an optional proposed command with
// its risk and "Insert at Prompt", the context that was sent (collapsed at first) and the note
// that nothing runs by itself. It owns the running request (generation); closing it in any way
// cancels that request and removes it from the application's registry, which holds at most one
// panel per pane. Main thread only.
#pragma once

#include <QWidget>
#include <chrono>
#include <cstddef>
#include <string>

#include "app/ai/AIAnswerModel.h"
#include "platform/async/Task.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QGroupBox;
class QToolButton;
class QProgressBar;

namespace Ombry {

class AIAnswerPanel final : public QWidget {
    Q_OBJECT
  public:
    using Time = std::chrono::system_clock::time_point;

    static constexpr int width = 520;
    static constexpr int height = 300;
    static constexpr int minimumAnswerHeight = 60;
    static constexpr int maximumAnswerHeight = 260;
    static constexpr int maximumContextHeight = 180;
    static constexpr const char* insertTitle = "Insert at Prompt";
    static constexpr const char* contextTitle = "Context sent to the on-device model";
    static constexpr const char* note =
        "Generated on this computer. Check before running: Ombry never runs a model's command.";

    // Takes the model; neither registers nor shows the panel.
    AIAnswerPanel(AIAnswerModel* model, std::string paneID, Time commandStart);
    ~AIAnswerPanel() override;

    AIAnswerModel& model() const { return *model_; }
    const std::string& paneID() const { return paneID_; }
    Time commandStart() const { return commandStart_; }
    const OmbryLibrary::AIContextPreview& preview() const { return model_->preview(); }

    // The running request; closing the panel cancels it.
    void setGeneration(OmbryAsync::Task task) { generation_ = std::move(task); }
    const OmbryAsync::Task& generation() const { return generation_; }
    bool isClosed() const { return closed_; }

    // Registers the panel under its pane (after closing the pane's earlier one), centres it on
    // the screen and brings it to the front.
    static void open(AIAnswerPanel* panel);
    // The registered panel of the pane; null when none.
    static AIAnswerPanel* find(const std::string& paneID);
    static std::size_t openCount();
    static void close(const std::string& paneID);
    // Only when the registered panel is about the command that started then.
    static void close(const std::string& paneID, Time commandStart);
    // Secure keyboard entry turned on: every panel.
    static void closeAll();

    // "Context sent to the on-device model", " (N masked)" when N > 0, ", shortened".
    static QString contextLabel(const OmbryLibrary::AIContextPreview& preview);
    // The risk's summary with its sign: a warning for write, destructive or any flag.
    static QString riskLabel(const OmbryLibrary::RiskAssessment& risk);

    // "Insert at Prompt": the handler with the command when there is one, then the panel closes.
    void insert();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void refresh();
    // Cancels the request, forgets it and leaves the registry.
    void release();

    AIAnswerModel* model_;
    std::string paneID_;
    Time commandStart_;
    OmbryAsync::Task generation_;
    bool closed_ = false;

    QLabel* title_;
    QLabel* badge_;
    QWidget* progressRow_;
    QProgressBar* progress_;
    QLabel* status_;
    QScrollArea* answerArea_;
    QLabel* text_;
    QGroupBox* commandBox_;
    QLabel* command_;
    QLabel* risk_;
    QPushButton* insertButton_;
    QToolButton* contextToggle_;
    QPlainTextEdit* context_;
};

}  // namespace Ombry
