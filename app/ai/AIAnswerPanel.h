// The small tool window that shows an on-device answer about one pane: a headline with the
// backend's badge, the progress line or the selectable answer, an optional proposed command with
// its risk and "Insert at Prompt", the context that was sent (collapsed at first) and the note
// that nothing runs by itself. It owns the running request (generation); closing it in any way
// cancels that request and removes it from the registry it was opened in (AIAnswerPanels, the
// composition root's, handed to the panes in their effects), which holds at most one panel per
// pane. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <map>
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

class AIAnswerPanels;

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
    // Centres the panel on the screen and brings it to the front.
    void present();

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
    friend class AIAnswerPanels;
    AIAnswerPanels* registry_ = nullptr;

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

// The open answer panels, at most one per pane; closes them when it goes.
class AIAnswerPanels final {
  public:
    using Time = AIAnswerPanel::Time;
    AIAnswerPanels() = default;
    ~AIAnswerPanels() { closeAll(); }
    AIAnswerPanels(const AIAnswerPanels&) = delete;
    AIAnswerPanels& operator=(const AIAnswerPanels&) = delete;

    // Registers the panel under its pane (after closing the pane's earlier one) and presents it.
    void open(AIAnswerPanel* panel);
    // The registered panel of the pane; null when none.
    AIAnswerPanel* find(const std::string& paneID) const;
    std::size_t openCount() const { return panels_.size(); }
    void close(const std::string& paneID);
    // Only when the registered panel is about the command that started then.
    void close(const std::string& paneID, Time commandStart);
    // Secure keyboard entry turned on: every panel.
    void closeAll();

  private:
    friend class AIAnswerPanel;
    std::map<std::string, QPointer<AIAnswerPanel>> panels_;
};

}  // namespace Ombry
