// The list of session archives: open one by its kind, or delete one after asking.
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/archive/ArchivedReviewedTab.h"
#include "OmbryLibrary/archive/ArchivedTabLayout.h"
#include "OmbryLibrary/archive/ArchivedWindowLayout.h"
#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "OmbryLibrary/timeline/TimelineDates.h"
#include "app/archive/ArchiveSheets.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/archive/SessionArchiveViewer.h"
#include "app/history/HistoryPrivacyAlerts.h"
#include "app/library/PromptSheets.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::SessionArchiveActions {
namespace {

using OmbryLibrary::ArchivedReviewedTab;
using OmbryLibrary::ArchivedTabLayout;
using OmbryLibrary::ArchivedWindowLayout;
using OmbryLibrary::SessionArchiveStore;
using Store = std::shared_ptr<const SessionArchiveStore>;
using Record = SessionArchiveStore::Record;

// Lists the stored archives in a sheet and opens or deletes the chosen one. showArchives reads the
// inventory off the main thread, then shows either the browser or an alert that there is nothing
// to list. A choice in the browser goes to openArchive, which decodes by engine tag, or through
// confirmDelete to deleteArchive, which lists again when done. Store work runs in the background
// and its callbacks check the window before using it, since it may have closed. Failures from
// either stage end in alertFailure.
constexpr const char* emptyMessage = "No Session Archives Available";
constexpr const char* unreadableKept = "Unreadable archives were kept on disk.";

struct Listing {
    Store store;
    SessionArchiveStore::Inventory inventory;
};

// Asked once the background listing is done, because the window may have closed or gained another
// sheet while it ran.
bool canShowOn(TerminalWindow* window) {
    return window && window->isVisible() && !window->attachedSheet();
}

QString dateText(double capturedAt) {
    return QString::fromStdString(
        OmbryLibrary::TimelineDates::abbreviatedDateStandardTime(capturedAt));
}

// An archived tree holds just a flag per leaf, so every pane gets the same blank spec and starts
// fresh.
OmbryLibrary::LayoutShape<OmbryLibrary::PaneSpec> freshPanes(
    const OmbryLibrary::ArchivedLayoutTree& tree) {
    return tree.map([](bool) { return SavedLayouts::blankPaneSpec(); });
}

// A layout document the JSON reader refused is a layout this build does not support.
template <typename Kind, typename Read>
auto decoded(Read read) {
    // Translates JSON errors alone; other exceptions pass through unchanged. Kind chooses whose
    // Failure is thrown, and need not be the type that read returns.
    try {
        return read();
    } catch (const nlohmann::json::exception&) {
        throw Kind::Failure::invalidGeometry();
    }
}

// Each layout branch decodes before it opens anything, so a refused document leaves no half-built
// window. Exceptions go to the caller, which must catch them.
void openByKind(const OmbryLibrary::SessionArchivePayload& payload, const Record& record,
                TerminalWindow& window, const Viewing& viewing) {
    TermMux::Workspace* workspace = window.workspace();
    if (!workspace) return;  // the application is going
    if (payload.engineBuild == ArchivedWindowLayout::engineBuild) {
        const auto layout =
            decoded<ArchivedWindowLayout>([&] { return ArchivedWindowLayout(payload); });
        std::vector<OmbryLibrary::LayoutShape<OmbryLibrary::PaneSpec>> tabs;
        for (const auto& tab : layout.tabs()) tabs.push_back(freshPanes(tab));
        SavedLayouts::openWindowLayout(tabs, int(layout.selectedTab()),
                                       window.content()->services(), *workspace, window.registry());
    } else if (payload.engineBuild == ArchivedReviewedTab::engineBuild) {
        // The value is an ArchivedReviewedTab, while unreadable JSON is reported with the tab
        // layout's Failure.
        const auto reviewed =
            decoded<ArchivedTabLayout>([&] { return ArchivedReviewedTab(payload); });
        TerminalWindow* opened = SavedLayouts::openTabLayoutWindow(
            freshPanes(reviewed.root()), int(reviewed.paneOrdinal()), window.content()->services(),
            *workspace, window.registry());
        // The layout window opens even if the viewer is gone; then the reviewed output is simply
        // not shown. The viewer receives the new window's tab group, or null when no window was
        // opened.
        if (const auto viewer = viewing.lock())
            viewer->show(payload, record.id, opened ? opened->tabGroup() : nullptr);
    } else if (payload.engineBuild == ArchivedTabLayout::engineBuild) {
        const auto spec =
            decoded<ArchivedTabLayout>([&] { return ArchivedTabLayout::layoutSpec(payload); });
        SavedLayouts::open(spec, &window);
    } else {
        // Any tag not matched above is shown as plain output, the same fallback that kindLabel
        // uses for its label.
        if (const auto viewer = viewing.lock()) viewer->show(payload, record.id, nullptr);
    }
}

void openArchive(const Record& record, const Store& store, QPointer<TerminalWindow> window,
                 const Viewing& viewer, const Prompting& prompts) {
    // The first function runs in the background and owns a share of the store and a copy of the
    // id, so it does not depend on the sheet. The second receives the payload or the failure.
    HistoryPrivacyAlerts::offMainThread<OmbryLibrary::SessionArchivePayload>(
        [store, id = record.id] { return store->open(id); },
        [record, window, viewer, prompts](
            std::shared_ptr<OmbryLibrary::SessionArchivePayload> payload,
            std::exception_ptr failure) {
            // The failure has to be checked first, as the payload is dereferenced further down.
            if (failure) return ArchiveSheets::alertFailure(window, failure, *prompts);
            if (!window || !window->isVisible()) return;
            // Decoding happens in this callback, after the background step has reported, so its
            // exceptions need their own route to the alert.
            try {
                openByKind(*payload, record, *window, viewer);
            } catch (...) {
                ArchiveSheets::alertFailure(window, std::current_exception(), *prompts);
            }
        });
}

void deleteArchive(const Record& record, const Store& store, QPointer<TerminalWindow> window,
                   const Viewing& viewing, const Prompting& prompts) {
    // The bool carries no information; it gives the background call a result type, and success is
    // the absence of a failure.
    HistoryPrivacyAlerts::offMainThread<bool>(
        [store, record] {
            store->deleteArchive(record);
            return true;
        },
        [record, window, viewing, prompts](std::shared_ptr<bool>, std::exception_ptr failure) {
            if (failure) return ArchiveSheets::alertFailure(window, failure, *prompts);
            // The viewer stops showing the deleted archive even when the window that asked for the
            // deletion has gone.
            if (const auto viewer = viewing.lock()) viewer->closeShowing(record.id);
            // Listing again reads the store afresh, so the next sheet reflects the deletion, or
            // the empty alert appears if that was the last archive.
            if (window && window->isVisible()) showArchives(*window, viewing, prompts);
        });
}

void confirmDelete(const Record& record, const Store& store, QPointer<TerminalWindow> window,
                   const Viewing& viewer, const Prompting& prompts) {
    const QString message = QStringLiteral("Delete \u201C") + QString::fromStdString(record.title) +
                            QStringLiteral("\u201D?");
    const QString informative = QStringLiteral("The archive from ") + dateText(record.capturedAt) +
                                QStringLiteral(" will be permanently deleted from this computer.");
    // The window must still exist here; the timer in presentBrowser checks that just before
    // calling. Declining leaves the store untouched.
    if (!prompts->confirmDelete(window->content(), message, informative)) return;
    deleteArchive(record, store, window, viewer, prompts);
}

void presentBrowser(const Listing& listing, TerminalWindow& window, const Viewing& viewer,
                    const Prompting& prompts) {
    auto* popup = new QComboBox;
    popup->setFixedSize(browserPopupWidth, browserPopupHeight);
    popup->setAccessibleName(QStringLiteral("Session archive"));
    // Items are added in the order of the records, because the choice is mapped back by index.
    // Titles can repeat, so the text could not identify a record.
    for (const auto& record : listing.inventory.records)
        popup->addItem(itemTitle(record.title, record.engineBuild, record.capturedAt));
    // Relies on a list that is not empty, which showArchives ensures before calling.
    popup->setCurrentIndex(0);
    auto* alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Session Archives"),
                                  QStringLiteral("Session Archives"));
    alert->setTextFormat(Qt::PlainText);
    if (const auto unreadable = listing.inventory.unreadableArchives; unreadable > 0)
        alert->setInformativeText(QString::number(unreadable) +
                                  QStringLiteral(" unreadable archives were kept on disk."));
    HistoryPrivacyAlerts::addAccessory(alert, popup);
    auto* open = alert->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
    auto* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    auto* remove = alert->addButton(QStringLiteral("Delete\u2026"), QMessageBox::DestructiveRole);
    // Without this, Return could trigger the deletion when the button has the focus, since a
    // dialog treats a focused auto-default button as its default.
    remove->setAutoDefault(false);
    alert->setDefaultButton(open);
    alert->setEscapeButton(cancel);
    QPointer<TerminalWindow> weak(&window);
    // Copies for the click handler, which runs after the listing passed by reference may be gone.
    const auto records = listing.inventory.records;
    const Store store = listing.store;
    // The alert is also the context object, so the connection ends when the alert is destroyed.
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [=](QAbstractButton* clicked) {
        const int index = popup->currentIndex();
        // A combo box without a selection reports -1; the sign test must come before the cast to
        // an unsigned size.
        if (index < 0 || std::size_t(index) >= records.size()) return;
        const Record record = records[std::size_t(index)];
        const bool opening = clicked == open;
        // Cancel ends here, as it is neither of the two acting buttons.
        if (!opening && clicked != remove) return;
        // After the sheet has left the window.
        QTimer::singleShot(0, [=] {
            // Opening needs no window check yet, because openArchive makes one when the payload
            // arrives. Deleting asks its question on the window at once, so it is checked first.
            if (opening) return openArchive(record, store, weak, viewer, prompts);
            if (weak && weak->isVisible()) confirmDelete(record, store, weak, viewer, prompts);
        });
    });
    PromptSheets::showAsSheet(window, alert);
    // The hook is optional and runs once the sheet has been shown.
    if (prompts->sheetShown) prompts->sheetShown(*alert);
}

}  // namespace

QString kindLabel(std::string_view engineBuild) {
    if (engineBuild == ArchivedWindowLayout::engineBuild) return localized("Window Layout");
    if (engineBuild == ArchivedTabLayout::engineBuild) return QStringLiteral("Tab Layout");
    if (engineBuild == ArchivedReviewedTab::engineBuild)
        return localized("Tab with Reviewed Output");
    return QStringLiteral("Command Output");
}

// A tab layout titled "Work" reads "Work · Tab Layout · " followed by its date and time.
QString itemTitle(const std::string& title, std::string_view engineBuild, double capturedAt) {
    const QString separator = QStringLiteral(" \u00B7 ");
    return QString::fromStdString(title) + separator + kindLabel(engineBuild) + separator +
           dateText(capturedAt);
}

void showArchives(TerminalWindow& window, const Viewing& viewer, const Prompting& prompts) {
    if (window.attachedSheet()) return;
    QPointer<TerminalWindow> weak(&window);
    // The location is resolved inside the background function because Location::current may wait
    // for the keyring.
    HistoryPrivacyAlerts::offMainThread<Listing>(
        [] {
            const auto location = Location::current();
            Listing listing;
            // With an error code, exists returns false instead of throwing, so a folder that
            // cannot be examined is treated like an absent one.
            std::error_code error;
            // No folder: nothing to list, and neither the store nor the keyring is touched.
            if (!std::filesystem::exists(location.directory, error)) return listing;
            listing.store = location.openStore();
            listing.inventory = listing.store->inventory();
            return listing;
        },
        [weak, viewer, prompts](std::shared_ptr<Listing> listing, std::exception_ptr failure) {
            if (failure) return ArchiveSheets::alertFailure(weak, failure, *prompts);
            if (!canShowOn(weak)) return;
            // The store is null when there was no folder. A store with no readable records also
            // falls through to the alert, which adds the note about kept archives if, say, two
            // unreadable ones were counted.
            if (listing->store && !listing->inventory.records.empty())
                return presentBrowser(*listing, *weak, viewer, prompts);
            prompts->alert(weak->content(), QString::fromUtf8(emptyMessage),
                           listing->store && listing->inventory.unreadableArchives > 0
                               ? QString::fromUtf8(unreadableKept)
                               : QString());
        });
}

}  // namespace Ombry::SessionArchiveActions
