// The content of the "Command Timeline" panel over a timeline state: a toolbar with the filter
// text, the host and folder pickers, "Failures", zoom out and in, "Fit" and reload; the canvas
// with a short text over it when there is nothing to draw; and a footer that describes the
// hovered or selected command, or shows the status or a usage hint, and offers "Copy as Script"
// and "Save to Library" for the selected commands. Every control calls the state.
// Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/timeline/TimelineState.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ombry {

class TimelineCanvasView;

class TimelineView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 320;
    static constexpr double initialWidth = 700;  // of the time area, before the canvas is laid out
    static constexpr double zoomInFactor = 1.6;
    static constexpr double zoomOutFactor = 0.625;
    static constexpr int folderPickerWidest = 200;
    static constexpr int filterNarrowest = 140;

    struct Texts {
        static constexpr const char* filterPlaceholder = "Filter commands";
        static constexpr const char* allHosts = "All hosts";
        static constexpr const char* allFolders = "All folders";
        static constexpr const char* failures = "Failures";
        static constexpr const char* zoomOut = "Zoom out (Ctrl scroll or pinch)";
        static constexpr const char* zoomIn = "Zoom in";
        static constexpr const char* fit = "Fit";
        static constexpr const char* reload = "Reload (Ctrl+R)";
        static constexpr const char* loading = "Loading history…";
        static constexpr const char* noHistory = "Commands you run in any tab or pane appear here.";
        static constexpr const char* noMatch = "No command matches these filters.";
        static constexpr const char* hint =
            "Click a command to jump to it · drag across time to select a range · scroll to pan, "
            "Ctrl scroll to zoom";
        static constexpr const char* copyAsScript = "Copy as Script";
        static constexpr const char* saveToLibrary = "Save to Library";
    };

    // store: the command library that "Save to Library" writes to, asked for on each save.
    TimelineView(std::shared_ptr<OmbryLibrary::TimelineState> state,
                 std::function<std::shared_ptr<OmbryLibrary::CommandStore>()> store,
                 QWidget* parent = nullptr);

    TimelineCanvasView* canvas() const { return canvas_; }
    // The width of the canvas's time area handed to zoom and fit.
    double timeWidth() const { return width_; }
    // Shows the state afresh: pickers, overlay, footer and the canvas.
    void refresh();

    // For tests: what the overlay and the footer say.
    QString overlayText() const;
    QString footerText() const;
    QComboBox* hostPicker() const { return hosts_; }
    QComboBox* folderPicker() const { return folders_; }
    QCheckBox* failuresBox() const { return failures_; }
    QLineEdit* filterField() const { return filterText_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* saveButton() const { return save_; }

    void zoomIn();
    void zoomOut();
    void fit();
    void reload();
    void copyAsScript();
    void saveToLibrary();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeToolbar();
    // A host or folder picker that writes its choice into the filter's field.
    QComboBox* makePicker(const QString& name,
                          std::optional<std::string> OmbryLibrary::HistoryFilter::*field);
    QWidget* makeFooter();
    void addShortcuts();
    void refreshPickers();
    void refreshFooter();
    void showItem(const OmbryLibrary::HistoryEntry& entry);
    void changeFilter(const std::function<void(OmbryLibrary::HistoryFilter&)>& change);
    double zoomCentre() const;

    std::shared_ptr<OmbryLibrary::TimelineState> state_;
    std::function<std::shared_ptr<OmbryLibrary::CommandStore>()> store_;
    double width_ = initialWidth;
    bool refreshingPickers_ = false;
    // What the pickers list now: hosts, folders and the filter's choice of each.
    std::vector<std::string> shownHosts_;
    std::vector<std::string> shownFolders_;
    std::optional<std::string> shownHost_;
    std::optional<std::string> shownFolder_;
    bool pickersFilled_ = false;
    QLineEdit* filterText_ = nullptr;
    QComboBox* hosts_ = nullptr;
    QComboBox* folders_ = nullptr;
    QCheckBox* failures_ = nullptr;
    TimelineCanvasView* canvas_ = nullptr;
    QLabel* overlay_ = nullptr;
    QWidget* itemRow_ = nullptr;
    QLabel* mark_ = nullptr;
    QLabel* command_ = nullptr;
    QLabel* exit_ = nullptr;
    QLabel* started_ = nullptr;
    QLabel* duration_ = nullptr;
    QLabel* folder_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace Ombry
