// The import of another terminal's colour theme into the focused pane, for this session only:
// the menu command opens a file chooser as a sheet, the chosen file is read off the main thread,
// a preview lists every colour that would be applied, and "Apply to This Pane" lays them over
// the pane's default colours. Each pane keeps what its last import replaced for "Undo Color
// Import". Nothing is written anywhere.
//
// Invariants: the result of a read is used only while its target still resolves (same window,
// tab, focus revision and pane, all alive and in place); a window shows at most one chooser or
// preview at a time. Main thread only, except read().
#pragma once

#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "TermFrame/frame/TerminalThemeColors.h"
#include "app/menu/ActionResponder.h"
#include "app/session/TabControls.h"
#include "app/session/WeakPane.h"

class QDialog;

namespace Ombry {

class OpenPanes;
class TabbedWindow;

namespace TesseltThemeImport {

enum class Source { tesselt = 0, appleTerminal = 1, iTerm2 = 2, warp = 3 };

// The English texts of a source, looked up in the "TesseltTheme" table when shown.
struct SourceTexts {
    const char* chooserMessage;
    const char* nameFilter;
    const char* failureTitle;
    const char* failureDetail;
    const char* previewTitle;
};
const SourceTexts& textsOf(Source source);

// The menu's import actions and the source each starts.
std::optional<Source> sourceOfAction(std::string_view action);

// What a read gives: the colours and the number of entries met but not taken.
struct ReadResult {
    TermEngine::TerminalThemeColors colors;
    std::int64_t skipped = 0;
};
// Reads and parses the file with the source's reader; none on any failure. Any thread.
std::optional<ReadResult> read(const std::filesystem::path& file, Source source);

// Where an import started (a terminal window and the tab it shows for life), held weakly;
// resolves to the pane only while the user has not moved on.
class Target {
  public:
    Target(TabbedWindow& window, TabControls& tab);
    PaneControls* resolve() const;
    TabbedWindow* window() const { return window_; }

  private:
    QPointer<TabbedWindow> window_;
    WeakTab tab_;
    WeakPane pane_;
    std::uint64_t focusRevision_;
};

// Shows the chooser on the terminal window, about its tab content, and runs the whole import;
// nothing while it shows a sheet.
void begin(Source source, TabbedWindow* window, TabControls* tab);
// The steps after the read, on the main thread: the failure alert, or the preview.
void showResult(const std::shared_ptr<Target>& target, Source source,
                const std::optional<ReadResult>& result);
// Applies to the target's pane if it still resolves; the pane says when the engine refused.
void apply(const Target& target, const TermEngine::TerminalThemeColors& colors);

// The pane "Undo Color Import" acts on: the key terminal window's focused pane, in place,
// with no sheet on the window; null otherwise.
PaneControls* paneForUndo(const OpenPanes& panes);
bool canUndo(PaneControls* pane);

// The target of "Undo Color Import", on the focused pane of the open panes.
class UndoTarget final : public ActionResponder {
  public:
    static constexpr const char* name = "TesseltThemeImport.undoTarget";
    explicit UndoTarget(const OpenPanes& panes) : panes_(panes) {}
    bool respondsTo(std::string_view action) const override { return action == "undo:"; }
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

  private:
    const OpenPanes& panes_;
};

}  // namespace TesseltThemeImport
}  // namespace Ombry
