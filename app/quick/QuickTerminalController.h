// The quick terminal: one floating panel holding one terminal tab, shown and hidden by one
// command (the Shell menu item, the global hot key, the desktop action). Hiding keeps its shells
// running; it is destroyed when its last pane closes or the application terminates. The
// application's is the composition root's; its panel is made on first show. Main thread.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/menu/ActionResponder.h"
#include "app/tabs/PaneChrome.h"

namespace TermMux {
class Workspace;
}

namespace Ombry {

class QuickTerminalPanel;
class TabServices;
class TabContentView;

class QuickTerminalController final : public ActionResponder {
  public:
    // The menu target's name and the localisation table of the feature.
    static constexpr const char* targetName = "QuickTerminalController";
    static constexpr const char* table = "QuickTerminal";
    static constexpr const char* title = "Quick Terminal";
    static constexpr const char* isolatedTitlePrefix = "[Isolated QA] ";
    static constexpr const char* couldNotOpenMessage = "Could Not Open Quick Terminal";

    // What the panel shows and how its panes are focused, refreshed and ended.
    struct Content {
        QWidget* view = nullptr;  // the tab content view; owned by the panel
        std::function<void()> focus;
        std::function<void()> refreshPrivacy;
        std::function<void()> terminate;
    };
    // Builds the content for the frame; onEmpty runs when the tab's last pane closed. Throws.
    using MakeContent = std::function<Content(std::function<void()> onEmpty, QRect frame)>;

    explicit QuickTerminalController(MakeContent makeContent);
    ~QuickTerminalController() override;
    QuickTerminalController(const QuickTerminalController&) = delete;
    QuickTerminalController& operator=(const QuickTerminalController&) = delete;

    // The content maker of the application's controller: a tab of the workspace with one new
    // local pane, whose chrome starts the drag starter's pane drags.
    static Content makeTabContent(TabServices& tabs, TermMux::Workspace& workspace,
                                  std::function<void()> onEmpty, QRect frame,
                                  PaneDragStarter dragStarter);
    static MakeContent tabContentMaker(TabServices& tabs, TermMux::Workspace& workspace,
                                       PaneDragStarter dragStarter = {}) {
        return [&tabs, &workspace, dragStarter](std::function<void()> onEmpty, QRect frame) {
            return makeTabContent(tabs, workspace, std::move(onEmpty), frame, dragStarter);
        };
    }

    // Shows or hides the panel; with showOnly a visible panel is focused, never hidden. Throws
    // what the content maker throws (nothing is kept then).
    void toggle(bool showOnly);
    // toggle, a failure answered with the "Could Not Open Quick Terminal" alert.
    void toggleOrAlert(bool showOnly);
    // Ends the panes and drops the panel; nothing when there is none.
    void close();

    QuickTerminalPanel* panel() const;
    const Content* content() const;
    bool exists() const { return current_.has_value(); }
    bool isVisible() const;
    // A window-modal dialog is open over the panel.
    bool hasSheet() const;
    // The panel's close request: hides it (unless a sheet is attached); always false.
    bool windowShouldClose();

    // The alert shown when the panel could not be made; replaceable for tests.
    std::function<void()> showFailureAlert;

    // The menu item ("toggle:").
    bool respondsTo(std::string_view action) const override;
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

  private:
    struct Current {
        std::unique_ptr<QuickTerminalPanel> panel;
        Content content;
    };
    void makePanel();

    MakeContent makeContent_;
    std::optional<Current> current_;
};

}  // namespace Ombry
