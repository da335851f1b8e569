// The tables of the main menu.
#include "app/menu/MainMenu.h"

#include "app/menu/HighlightPatternsMenu.h"

#include <initializer_list>

namespace Ombry {

namespace {

// Short names that keep the rows below readable; a row joins them with |, as in shift | cmd.
constexpr std::uint32_t cmd = MenuModifier::command;
constexpr std::uint32_t shift = MenuModifier::shift;
constexpr std::uint32_t opt = MenuModifier::option;
constexpr std::uint32_t ctrl = MenuModifier::control;

// One row of a menu table; a row without a title is a separator.
struct Row {
    const char* title = nullptr;
    const char* action = "";
    // Empty for an item without a shortcut; the modifiers are then not read.
    std::string key;
    // A row that stops after its key gets cmd: {"New Window", "newWindow:", "n"} is cmd with "n".
    // A bare key such as F11 has to write 0.
    std::uint32_t modifiers = cmd;
    // Null leaves the item's target unset. Rows are filled by position, so one that needs its own
    // table but no target writes nullptr here.
    const char* target = nullptr;
    // The translation table the title is looked up in.
    const char* table = "Menu";
};

// All defaults: the null title is what addRows recognises.
Row separator() {
    return Row{};
}

// Appends the rows in the order given. A menu may be filled by several calls with single items
// added between them, and the order of the calls is then the order on screen.
void addRows(Menu& menu, std::initializer_list<Row> rows) {
    for (const auto& row : rows) {
        if (!row.title) {
            menu.addSeparator();
            continue;
        }
        MenuItem item;
        // The table holds English titles and the item gets the translated one, so code that looks
        // for an item should go by action or identifier.
        item.title = localizedTitle(row.table, row.title);
        item.action = row.action;
        if (!row.key.empty()) item.keyEquivalent = {row.key, row.modifiers};
        if (row.target) item.target = row.target;
        menu.add(std::move(item));
    }
}

// An item holding a submenu that its feature builds and places (MenuItem::placedMenu).
void placedItem(Menu& menu, const char* title, const char* identifier) {
    MenuItem item;
    item.title = localizedTitle("Menu", title);
    // The feature finds the item by this, since it has no action and its title depends on the
    // language.
    item.identifier = identifier;
    menu.add(std::move(item));
}

// Adds an empty menu to the end of the bar and returns it for filling. The bar's item shares
// ownership, so callers may fill the result through a temporary pointer. The title is set on the
// menu; the item that holds it gets none.
std::shared_ptr<Menu> submenu(Menu& bar, const char* title) {
    auto menu = std::make_shared<Menu>();
    menu->title = localizedTitle("Menu", title);
    MenuItem top;
    top.submenu = menu;
    bar.add(std::move(top));
    return menu;
}

void fillApplicationMenu(Menu& menu) {
    // No updater on Linux: its items are absent.
    addRows(menu, {
                      {"Settings…", "show:", ",", cmd, "AppConfiguration.Target", "Configuration"},
                      {"Local Prediction Model…", "show:", "", 0, "LocalModelPanel.Target"},
                      {"Secure Keyboard Entry", "toggleSecureInput:", "", 0},
                      {"Allow Remote Hosts to Copy", "toggleRemoteClipboard:", "", 0},
                      {"Show Notification Content…", "toggleNotificationContent:", "", 0},
                      separator(),
                      {"Quit Ombry", "terminate:", "q"},
                  });
}

// isolatedQA leaves out the item for the quick terminal's hot key and changes nothing else in this
// menu.
void fillShellMenu(Menu& menu, bool isolatedQA) {
    addRows(menu,
            {{"New Window", "newWindow:", "n"},
             {"New Tab", "newWindowForTab:", "t"},
             {"Quick Terminal", "toggle:", "", 0, "QuickTerminalController", "QuickTerminal"}});
    if (!isolatedQA) {
        // Titled by the quick terminal's hot key when it exists.
        MenuItem hotKey;
        // Built by hand because it has no title yet, and addRows would turn a row without a title
        // into a separator.
        hotKey.action = "toggle:";
        hotKey.target = "QuickTerminalHotKey";
        menu.add(std::move(hotKey));
    }
    addRows(menu, {{"New Persistent Terminal", "openNew:", "", 0, "PersistentTerminalController",
                    "PersistentTerminal"},
                   {"Reconnect to a Persistent Terminal…", "reconnect:", "", 0,
                    "PersistentTerminalController", "PersistentTerminal"}});
    // One letter serves several actions through its modifiers: "w" closes the pane with cmd and
    // the tab with opt | cmd, while "t" opens a tab with cmd, reopens one with shift | cmd, and
    // moves a pane to a new tab with opt | cmd in the Pane menu. A new row needs a pair of key and
    // modifiers that no menu uses yet.
    addRows(menu, {
                      {"New Agent Proposal Window…", "newAgentProposalWindow:", "", 0},
                      {"Previous Directory", "stagePreviousDirectory:", "["},
                      {"Next Directory", "stageNextDirectory:", "]"},
                      {"Recent Directories…", "showDirectories:", "", 0, "ActionPalette.Target"},
                      {"Connect to Tailnet Host…", "showTailnet:", "o", shift | cmd},
                      {"Save", "saveDocument:", "s"},
                      {"Recover Editor Drafts…", "showEditorRecovery:", "", 0},
                      separator(),
                      {"Split Right", "splitRight:", "d"},
                      {"Split Down", "splitDown:", "d", shift | cmd},
                      {"Close Pane", "closePane:", "w"},
                      {"Close Tab", "performClose:", "w", opt | cmd},
                      {"Reopen Closed Tab Layout", "reopen:", "t", shift | cmd, "RecentClosedTab"},
                  });
}

// The rows name no target except for "Terminal MCP Activity…", whose action "show:" is shared with
// panels in other menus and is told apart by its target.
void fillEditMenu(Menu& menu) {
    addRows(
        menu,
        {
            {"Copy", "copy:", "c"},
            {"Paste", "paste:", "v"},
            {"Paste Original", "pasteOriginal:", "v", opt | cmd},
            {"Copy as Markdown", "copyAsMarkdown:", "c", opt | cmd},
            {"Select All", "selectAll:", "a"},
            {"Clear Screen and Scrollback", "clearAll:", "k"},
            {"Edit Command Line…", "editCommandLine:", "e", opt | cmd},
            {"Edit Command Line in Split", "editCommandLineInSplit:", "e", shift | opt | cmd},
            {"Fix Last Command", "fixLastCommand:", ".", shift | cmd},
            {"Explain Error…", "explainLastError:", "", 0},
            {"Share Last Output with Agent…", "shareLastOutputWithAgent:", "", 0},
            {"Summarize Output…", "summarizeLastOutput:", "", 0},
            {"Review Agent Command Draft…", "reviewAgentProposal:", "", 0},
            {"Terminal MCP Activity…", "show:", "", 0, "TerminalMCPActivityPanel", "MCPActivity"},
            separator(),
            {"Find…", "showFind:", "f"},
            {"Find Next", "findNextMatch:", "g"},
            {"Find Previous", "findPreviousMatch:", "g", shift | cmd},
            separator(),
            {"Previous Prompt", "scrollToPreviousPrompt:", MenuKey::up},
            {"Next Prompt", "scrollToNextPrompt:", MenuKey::down},
        });
}

// Assembled from tables and two submenus, so the order of the calls matters. Full Screen states
// its modifiers as 0, since the row's default would turn F11 into cmd with F11.
void fillViewMenu(Menu& menu) {
    addRows(menu, {
                      {"Bigger", "biggerFont:", "+"},
                      {"Smaller", "smallerFont:", "-"},
                      {"Actual Size", "actualFontSize:", "0"},
                      separator(),
                      {"Explain Commands on Hover", "toggleExplainOnHover:", "", 0},
                      {"Right-to-Left Text (Bidi)", "toggleBidi:", "", 0},
                  });
    menu.add(HighlightPatternsMenu::item());
    menu.addSeparator();
    // Nested one level down, so submenu(), which adds a top-level menu without an item title, does
    // not fit; the holder carries the title as well.
    auto titleBars = std::make_shared<Menu>();
    titleBars->title = localizedTitle("Menu", "Pane Title Bars");
    addRows(*titleBars, {
                            {"Automatic", "setTitleBarsAutomatic:", "", 0},
                            {"Always", "setTitleBarsAlways:", "", 0},
                            {"Never", "setTitleBarsNever:", "", 0},
                        });
    MenuItem holder;
    holder.title = titleBars->title;
    holder.submenu = titleBars;
    menu.add(std::move(holder));
    // Beyond the bar of a system whose windows bring their own: the window fills the screen.
    addRows(menu, {separator(), {"Full Screen", "toggleFullScreen:", MenuKey::f11, 0}});
}

// Arrow keys are shared by two groups: opt | cmd moves the focus and adding shift swaps the panes.
// The table is broken into several calls because the placed items and the saved layouts' items
// have to stand between its rows.
void fillPaneMenu(Menu& menu) {
    addRows(
        menu,
        {
            {"Private Session", "togglePrivateSession:", "", 0},
            {"Agent Usage for This Pane…", "show:", "", 0, "KettrinPaneUsagePanel",
             "KettrinPaneUsage"},
            {"Focus Left", "focusLeft:", MenuKey::left, opt | cmd},
            {"Focus Right", "focusRight:", MenuKey::right, opt | cmd},
            {"Focus Up", "focusUp:", MenuKey::up, opt | cmd},
            {"Focus Down", "focusDown:", MenuKey::down, opt | cmd},
            separator(),
            {"Zoom Pane", "toggleZoom:", MenuKey::returnKey, shift | cmd},
            {"Equalize Panes", "equalizePanes:", "=", ctrl | cmd},
            {"Broadcast Input to All Panes", "toggleBroadcast:", "i", opt | cmd},
            separator(),
            {"Swap Pane Left", "swapPaneLeft:", MenuKey::left, shift | opt | cmd},
            {"Swap Pane Right", "swapPaneRight:", MenuKey::right, shift | opt | cmd},
            {"Swap Pane Up", "swapPaneUp:", MenuKey::up, shift | opt | cmd},
            {"Swap Pane Down", "swapPaneDown:", MenuKey::down, shift | opt | cmd},
            {"Move Pane to New Tab", "movePaneToNewTabAction:", "t", opt | cmd},
            {"Move Pane to New Window", "movePaneToNewWindowAction:", "n", opt | cmd},
        });
    // No row can express this item, as it carries an identifier in place of an action.
    placedItem(menu, "Move Pane to Tab", MainMenu::moveToTabIdentifier);
    addRows(menu, {{"Rename Pane…", "renamePane:", "r", opt | cmd}});
    placedItem(menu, "Pane Colour", MainMenu::paneColourIdentifier);
    addRows(
        menu,
        {
            {"Import Tesselt Colors…", "previewTesseltTheme:", "", 0, nullptr, "TesseltTheme"},
            {"Import Terminal.app Colors…", "previewAppleTerminalTheme:", "", 0, nullptr,
             "TesseltTheme"},
            {"Import iTerm2 Colors…", "previewITerm2Theme:", "", 0, nullptr, "TesseltTheme"},
            {"Import Warp Colors…", "previewWarpTheme:", "", 0, nullptr, "TesseltTheme"},
            {"Undo Color Import", "undo:", "", 0, "TesseltThemeImport.undoTarget", "TesseltTheme"},
            separator(),
            {"2 Columns", "applyTwoColumns:", "1", ctrl | cmd},
            {"3 Columns", "applyThreeColumns:", "2", ctrl | cmd},
            {"2 × 2 Grid", "applyGrid:", "3", ctrl | cmd},
            {"Main + Sidebar", "applyMainSidebar:", "4", ctrl | cmd},
            {"Layout…", "showLayoutPopover:", "", 0},
            {"Arrange Panes…", "arrangePanes:", "a", opt | cmd},
            {"Layout Overview", "showLayoutOverview:", "o", opt | cmd},
            {"Saved Layouts…", "showSavedLayouts:", "l", opt | cmd},
            {"Save Current Layout…", "saveCurrentLayout:", "l", shift | opt | cmd},
        });
    // One hidden item for each numbered shortcut. For n = 3 it has the title "Open Saved Layout
    // 3", the key "3" with ctrl | opt | cmd, and tag 3. The opt keeps it apart from the ctrl | cmd
    // digits of the fixed layouts above.
    for (int n = 1; n <= MainMenu::savedLayoutShortcuts; ++n) {
        MenuItem item;
        // The number goes in after the lookup, so one translation serves all the items and has to
        // keep the %lld placeholder.
        item.title =
            localizedTitle("Menu", "Open Saved Layout %lld").replace("%lld", QString::number(n));
        item.action = "openSavedLayout:";
        item.keyEquivalent = {std::to_string(n), ctrl | opt | cmd};
        // Counts from 1 because shortcutLabelOf takes 0 to mean any tag.
        item.tag = n;
        // The item keeps its place in the menu's list, where its key and tag can be found, without
        // being listed for the person.
        item.hidden = true;
        menu.add(std::move(item));
    }
    addRows(menu, {
                      {"Undo Layout Change", "undoLayoutChange:", "", 0},
                      {"Redo Layout Change", "redoLayoutChange:", "", 0},
                      separator(),
                      {"Fold Last Command Output", "toggleLastCommandOutput:", "", 0},
                      {"Fold All Outputs", "foldAllOutputs:", "[", opt | cmd},
                      {"Unfold All Outputs", "unfoldAllOutputs:", "]", opt | cmd},
                      {"Auto-Fold Long Outputs…", "open:", "", 0, "AutoFoldMenuTarget"},
                      separator(),
                      {"Read Terminal Screen…", "readFocusedTerminalScreen:", "r", shift | cmd,
                       "AppDelegate", "TerminalReading"},
                      {"Hide and Exclude Last Output", "excludeLastCommandOutput:", "", 0},
                      {"Screenshot Mode", "toggleScreenshotMode:", "s", shift | cmd},
                  });
}

// TimelineMenu::install looks for the "showHistory:" action in these rows to place its own item;
// if that action is renamed, the timeline item goes to the end of the menu.
void fillLibraryMenu(Menu& menu) {
    addRows(menu, {
                      {"Command Palette…", "show:", "p", shift | cmd, "ActionPalette.Target"},
                      {"History & Privacy…", "show:", "", 0, "HistoryPrivacyPanel.Target"},
                      {"Import Mirat Command…", "chooseFile:", "", 0, "MiratCommandImportPanel",
                       "MiratCommandImport"},
                      {"Edit Actions…", "editActions:", "", 0, "AppActions.Target"},
                      {"Commands…", "showCommands:", "p"},
                      {"History…", "showHistory:", "y"},
                      {"Save Last Output as Archive…", "saveLastOutputArchive:", "", 0},
                      {"Save Tab with Reviewed Output…", "saveReviewedTabArchive:", "", 0},
                      {"Archive Reviewed Tab and Close…", "archiveReviewedTabAndClose:", "", 0},
                      {"Save Tab Layout as Archive…", "saveTabLayoutArchive:", "", 0},
                      {"Save Window Layout as Archive…", "saveWindowLayoutArchive:", "", 0},
                      {"Session Archives…", "openSessionArchives:", "", 0},
                      {"Keyboard Shortcuts…", "showShortcuts:", "/"},
                  });
}

void fillWindowMenu(Menu& menu) {
    // The menu bar activity's action, sent to its named target.
    constexpr const char* toggleMenuBarActivity = "toggle:";
    // windowsMenu finds the menu by this mark, so it works in any language.
    menu.identifier = MainMenu::windowsIdentifier;
    addRows(menu, {
                      {"Minimize", "performMiniaturize:", "m"},
                      {"Always on Top", "toggleAlwaysOnTop:", "", 0},
                      {"Show Next Tab", "selectNextTab:", "}"},
                      {"Show Previous Tab", "selectPreviousTab:", "{"},
                      {"Menu Bar Activity", toggleMenuBarActivity, "", 0, "MenuBarActivity"},
                  });
    // Its check mark is found by identifier, whatever the title's language.
    if (auto item = menu.findAction(toggleMenuBarActivity))
        item->identifier = MainMenu::menuBarActivityIdentifier;
}

// The Linux desktop's last menu: where a person looks for the keys and the version.
void fillHelpMenu(Menu& menu) {
    // Neither row has a key of its own; the "/" shortcut belongs to the Library menu's
    // "showShortcuts:", which is a different action.
    addRows(menu, {
                      {"Keyboard Shortcuts", "showShortcutsOverlay:", "", 0, MainMenu::helpTarget},
                      {"About Ombry", "showAbout:", "", 0, MainMenu::helpTarget},
                  });
}

}  // namespace

// Builds a new tree on each call, so changes made to one bar do not reach another. The finished
// order is Ombry, Shell, Edit, View, Pane, Library, Remote, Window, Help, although Remote is added
// last.
std::shared_ptr<Menu> MainMenu::make(bool isolatedQA) {
    auto bar = std::make_shared<Menu>();
    fillApplicationMenu(*submenu(*bar, "Ombry"));
    fillShellMenu(*submenu(*bar, "Shell"), isolatedQA);
    fillEditMenu(*submenu(*bar, "Edit"));
    fillViewMenu(*submenu(*bar, "View"));
    fillPaneMenu(*submenu(*bar, "Pane"));
    auto library = submenu(*bar, "Library");
    fillLibraryMenu(*library);
    // Has to follow fillLibraryMenu, whose History row it looks for.
    TimelineMenu::install(*library);
    auto window = submenu(*bar, "Window");
    fillWindowMenu(*window);
    fillHelpMenu(*submenu(*bar, "Help"));
    // Needs the Window menu already in the bar, because it takes its place from it.
    RemoteMenu::install(*bar, window);
    return bar;
}

// Looks through the top level alone and returns null when no menu carries the identifier, so the
// caller has to test the result.
std::shared_ptr<Menu> MainMenu::windowsMenu(const Menu& bar) {
    for (const auto& item : bar.items)
        if (item->submenu && item->submenu->identifier == windowsIdentifier) return item->submenu;
    return nullptr;
}

// Does nothing when the bar already has the Remote item, so calling it again adds no second menu.
// Without a Window menu, or with one that is not in this bar, Remote goes to the end.
void RemoteMenu::install(Menu& bar, const std::shared_ptr<Menu>& windowMenu) {
    for (const auto& item : bar.items)
        if (item->identifier == MainMenu::remoteIdentifier) return;
    auto remote = std::make_shared<Menu>();
    remote->title = localizedTitle("Menu", "Remote");
    auto top = std::make_shared<MenuItem>();
    top->identifier = MainMenu::remoteIdentifier;
    top->submenu = remote;
    // The fallback place; the loop replaces it with the position of the Window item, and insert
    // then puts Remote just before that item.
    auto place = bar.items.end();
    for (auto it = bar.items.begin(); it != bar.items.end(); ++it)
        if (windowMenu && (*it)->submenu == windowMenu) {
            place = it;
            break;
        }
    bar.items.insert(place, top);
    constexpr const char* target = "RemoteMenu.Target";
    // The item inserted above shares this menu, so rows added now still appear in the bar.
    addRows(*remote,
            {
                {"SSH Hosts…", "showHosts:", "h", shift | cmd, target},
                {"Preview tmux Session…", "show:", "", 0, "SSHTmuxPreviewPanel", "TmuxPreview"},
                {"Files", "toggleFiles:", "f", opt | cmd, "FilesPanel.Target"},
                {"Connect to SMB Server…", "connectSMB:", "", 0, "RemoteSettingsPanel"},
                separator(),
                {"Remote & Security…", "showSettings:", "", 0, "RemoteSettingsPanel"},
            });
}

// Answers from the first item that matches, in the order of allItems, and stops there even if that
// item has no key. Tag 0 matches any tag, while ("openSavedLayout:", 3) picks the item of the
// third layout. The target is not compared, so for actions such as "show:" or "toggle:", which
// several items share, the label may be another item's. An unknown action and an item without a
// key both give an empty string.
QString MainMenu::shortcutLabelOf(const std::string& action, int tag) {
    // Labels come from a freshly built bar, not the one on screen, so they show the tables' keys
    // and none of the changes made to a live menu.
    const auto bar = make(false);
    for (const auto& item : allItems(*bar))
        if (item->action == action && (tag == 0 || item->tag == tag))
            return item->keyEquivalent.key.empty()
                       ? QString()
                       : shortcutLabel(item->keyEquivalent.key, item->keyEquivalent.modifiers);
    return {};
}

// Adds the timeline item once; when its action is already present the menu stays as it is.
void TimelineMenu::install(Menu& library) {
    for (const auto& item : library.items)
        if (item->action == "showTimeline:") return;
    MenuItem timeline;
    timeline.title = localizedTitle("Menu", "Command Timeline…");
    timeline.action = "showTimeline:";
    // The same letter as History, with shift added.
    timeline.keyEquivalent = {"y", shift | cmd};
    timeline.target = "TimelineMenu.Target";
    auto made = std::make_shared<MenuItem>(std::move(timeline));
    auto place = library.items.end();
    for (auto it = library.items.begin(); it != library.items.end(); ++it)
        if ((*it)->action == "showHistory:") {
            // insert puts an item before the given position, so the one after History is taken and
            // the timeline lands directly below it.
            place = std::next(it);
            break;
        }
    library.items.insert(place, made);
}

}  // namespace Ombry
