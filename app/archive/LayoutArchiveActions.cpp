// The layout archives of a tab and of a window: the document is built before the sheet, so the
// archive holds the layout as it was shown.
#include <QLineEdit>
#include <algorithm>

#include "OmbryLibrary/archive/ArchivedTabLayout.h"
#include "OmbryLibrary/archive/ArchivedWindowLayout.h"
#include "app/archive/ArchiveSheets.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/pane/PaneView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::SessionArchiveActions {
namespace {

using OmbryLibrary::ArchivedLayoutTree;
using OmbryLibrary::ArchivedTabLayout;
using OmbryLibrary::ArchivedWindowLayout;

// Turns the pane geometry of one tab, or of every tab in a window's group, into an archive with no
// terminal output. Both entry points refuse while a sheet is attached, encode the layout into a
// string, and pass it to a shared name sheet. Confirming the sheet checks the typed name and hands
// the finished payload to saveArchive. Refusals appear as toasts on the focused pane, so they are
// silent when there is none. The window is held through a QPointer while the sheet is up, because
// it may close in the meantime.
constexpr const char* cannotArchiveWindow = "This window cannot be archived.";
constexpr const char* windowLimit =
    "Choose a window with at most %ld tabs, %ld panes per tab and %ld panes total.";

// Keeps the shape of the split tree and replaces each live pane pointer with true, so the result
// stays usable after panes close.
ArchivedLayoutTree mappedTree(TabContentView& tab) {
    return tab.layoutSnapshot().map([](PaneView*) { return true; });
}

void toastOnFocused(TerminalWindow& window, const QString& text) {
    if (PaneView* pane = ArchiveSheets::focusedPane(&window)) pane->showToast(text);
}

// Runs after the sheet has closed, so the window is checked again before it is used.
void saveLayoutArchive(QPointer<TerminalWindow> window, const QString& typedName,
                       std::string_view engineBuild, const std::string& document,
                       Prompting prompts) {
    if (!window || !window->isVisible()) return;
    // Validation and storage both use the trimmed text: "  Work  " is saved as "Work", and a name
    // of blanks becomes empty and is refused.
    const QString name = typedName.trimmed();
    if (!isValidArchiveName(name)) {
        toastOnFocused(*window, invalidArchiveNameText(name));
        return;
    }
    OmbryLibrary::SessionArchivePayload payload;
    payload.capturedAt = secondsSince2001(std::chrono::system_clock::now());
    // This tag is what the browser later compares to decide how to decode the document, so it must
    // match the encoder that produced it.
    payload.engineBuild = std::string(engineBuild);
    payload.title = name.toStdString();
    // A layout archive carries its encoded geometry in the field for terminal state.
    payload.terminalState.assign(document.begin(), document.end());
    // The null closing argument means the window stays open after saving. The re-check ignores its
    // flag and just finds the pane that is focused now; it does not compare layouts, since the
    // document was fixed before the sheet opened.
    saveArchive(
        std::move(payload), VarekAICore::UUID::random(), window, nullptr,
        [window](bool) { return ArchiveSheets::focusedPane(window); }, std::move(prompts));
}

void presentLayoutSheet(TerminalWindow& window, const QString& message, const QString& informative,
                        const QString& initialName, std::string_view engineBuild,
                        std::string document, const Prompting& prompts) {
    auto* name = ArchiveSheets::makeNameField(initialName);
    name->setFixedSize(ArchiveSheets::nameFieldWidth, ArchiveSheets::nameFieldHeight);
    // The field is passed twice: once as the accessory to display and once as the source of the
    // typed name.
    auto sheet = ArchiveSheets::makeNameSheet(
        message, informative, name, name, localized(Texts::cancel), localized(Texts::saveArchive));
    QPointer<TerminalWindow> weak(&window);
    // The document is moved into the callback and the prompts are copied, as both are needed after
    // this function returns. engineBuild is captured as a view, so callers must pass text that
    // outlives the sheet, such as the layout classes' constants.
    ArchiveSheets::present(
        window, sheet,
        [weak, engineBuild, document = std::move(document), prompts](const QString& typed) {
            saveLayoutArchive(weak, typed, engineBuild, document, prompts);
        },
        *prompts);
}

}  // namespace

void reviewTabLayout(TerminalWindow& window, const Prompting& prompts) {
    TabContentView* tab = window.content();
    if (window.attachedSheet() || !tab) return;
    const auto tree = mappedTree(*tab);
    std::string document;
    // Encoding comes before the sheet, so a tab that cannot be archived is refused before the user
    // is asked for a name. Any standard exception here is reported as the pane limit.
    try {
        document = ArchivedTabLayout::encode(tree);
    } catch (const std::exception&) {
        toastOnFocused(window, QStringLiteral("Choose a tab with up to ") +
                                   QString::number(ArchivedTabLayout::maximumPanes) +
                                   QStringLiteral(" panes."));
        return;
    }
    presentLayoutSheet(
        window, QStringLiteral("Archive Tab Layout"),
        QStringLiteral("Save the geometry of ") + QString::number(tree.leaves().size()) +
            QStringLiteral(" panes. Opening this archive creates a new window with fresh local "
                           "shells."),
        QStringLiteral("Tab Layout"), ArchivedTabLayout::engineBuild, std::move(document), prompts);
}

void reviewWindowLayout(TerminalWindow& window, const Prompting& prompts) {
    if (window.attachedSheet()) return;
    std::vector<TerminalWindow*> windows;
    // Tabs that are not terminal windows with content are left out of the list, but one such tab
    // is enough to refuse the whole window below.
    bool allTerminal = true;
    for (auto* tabbed : window.tabbedWindows()) {
        if (auto* terminal = qobject_cast<TerminalWindow*>(tabbed); terminal && terminal->content())
            windows.push_back(terminal);
        else
            allTerminal = false;
    }
    // A window without a tab group, or whose group reports no selection, counts as its own
    // selected tab.
    TabbedWindow* selected = window.tabGroup() ? window.tabGroup()->selectedWindow() : nullptr;
    if (!selected) selected = &window;
    // The position is an index into the filtered list. It equals the tab order because any skipped
    // tab causes a refusal: with tabs A, B, C and B selected, the archive stores 1.
    const auto position = std::find(windows.begin(), windows.end(), selected);
    if (!allTerminal || windows.size() > ArchivedWindowLayout::maximumTabs ||
        position == windows.end()) {
        toastOnFocused(window, localized(cannotArchiveWindow));
        return;
    }
    std::string document;
    try {
        std::vector<ArchivedLayoutTree> tabs;
        // The content pointers were checked while the list was built, so they can be dereferenced
        // here.
        for (auto* each : windows) tabs.push_back(mappedTree(*each->content()));
        document = ArchivedWindowLayout(std::move(tabs), position - windows.begin()).encoded();
    } catch (const std::exception&) {
        QString text = localized(windowLimit);
        // Each pass fills the first placeholder still left, so the limits must stand in the order
        // of the sentence: tabs, panes per tab, panes in total. A translation has to keep all
        // three placeholders in that order.
        for (std::size_t limit :
             {ArchivedWindowLayout::maximumTabs, ArchivedTabLayout::maximumPanes,
              ArchivedWindowLayout::maximumPanes})
            text.replace(text.indexOf(QStringLiteral("%ld")), 3, QString::number(limit));
        toastOnFocused(window, text);
        return;
    }
    presentLayoutSheet(window, localized("Archive Window Layout"),
                       localized("Save the tab order, selected tab and pane layout. The archive "
                                 "opens in a separate window with fresh local shells."),
                       localized("Window Layout"), ArchivedWindowLayout::engineBuild,
                       std::move(document), prompts);
}

}  // namespace Ombry::SessionArchiveActions
