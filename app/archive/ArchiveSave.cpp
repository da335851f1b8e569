// The shared save pipeline of every archive action and the menu actions.
#include <QGuiApplication>
#include <QWindow>
#include <map>

#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "app/archive/ArchiveSheets.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/history/HistoryPrivacyAlerts.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::SessionArchiveActions {
namespace {

using Store = std::shared_ptr<const OmbryLibrary::SessionArchiveStore>;

// Everything one save carries from step to step; finish() removes the resign-key observer.
struct Saving {
    OmbryLibrary::SessionArchivePayload payload;
    VarekAICore::UUID identifier;
    // Becomes null if the window is destroyed while the store is opened or written, so each step
    // tests it again.
    QPointer<TerminalWindow> window;
    std::shared_ptr<ReviewedClose> closing;
    // Gives the pane while the reviewed state still holds and null otherwise; its argument says
    // whether it may show a message.
    Recheck recheck;
    Prompting prompts;
    QMetaObject::Connection observer;
    // Every way out of the pipeline must call this, or the observer stays connected to the
    // application. Without a close the connection is empty and disconnecting it does nothing.
    void finish() { QObject::disconnect(observer); }
};

// The archive is already written when this runs, so a failed re-check no longer prevents the save;
// it only leaves the tab open and says so.
void stored(const std::shared_ptr<Saving>& saving, QPointer<PaneView> pane) {
    TerminalWindow* window = saving->window;
    if (saving->closing) {
        // Asks for no message, because the toast below already tells the user that the tab was
        // left open.
        if (window && window->isVisible() && pane && saving->recheck(false) == pane.data()) {
            // Disconnects first, since closing the window moves the focus and would set off the
            // observer.
            saving->finish();
            window->performClose();
            return;
        }
        if (ArchiveSheets::isInWindow(pane, window))
            pane->showToast(localized(Texts::savedLeftOpen));
    } else if (ArchiveSheets::isInWindow(pane, window)) {
        pane->showToast(QString::fromUtf8(Texts::saved));
    }
    saving->finish();
}

// Last check before writing. Opening the store took time in the background, so a window that was
// closed or a pane that changed meanwhile ends the save with nothing written.
void opened(const std::shared_ptr<Saving>& saving, const Store& store) {
    TerminalWindow* window = saving->window;
    if (!window || !window->isVisible()) return saving->finish();
    QPointer<PaneView> pane = saving->recheck(true);
    if (!pane) return saving->finish();
    // The worker gets copies of the payload and identifier instead of the shared Saving, whose
    // window pointer and callbacks belong to the main thread.
    HistoryPrivacyAlerts::offMainThread<bool>(
        [store, payload = saving->payload, identifier = saving->identifier] {
            store->save(payload, identifier);
            return true;
        },
        [saving, pane](std::shared_ptr<bool>, std::exception_ptr failure) {
            if (failure) {
                ArchiveSheets::alertFailure(saving->window, failure, *saving->prompts);
                return saving->finish();
            }
            stored(saving, pane);
        });
}

using Action = void (*)(TerminalWindow&, const Viewing& viewer, const Prompting& prompts);

void reviewFocused(TerminalWindow& window, bool includingTab, const Prompting& prompts) {
    if (PaneView* pane = ArchiveSheets::focusedPane(&window))
        reviewOutput(*pane, includingTab, nullptr, prompts);
}

void archiveAndClose(TerminalWindow& window, const Prompting& prompts) {
    PaneView* pane = ArchiveSheets::focusedPane(&window);
    // Returns silently when a sheet is open; otherwise the check in make() would refuse and show a
    // toast behind it.
    if (!pane || window.attachedSheet()) return;
    auto closing = ReviewedClose::make(window, *pane);
    if (!closing) {
        pane->showToast(localized(Texts::closeNotAllowed));
        return;
    }
    // The object made here travels through the review into the save, so input typed while the
    // sheet is open already invalidates the close.
    reviewOutput(*pane, true, std::move(closing), prompts);
}

// The one table behind answers(), actions() and perform(), so an entry added here reaches all
// three. The colon is part of the key, and std::less<> permits lookup by string_view without
// building a string.
const std::map<std::string, Action, std::less<>>& menuActions() {
    static const std::map<std::string, Action, std::less<>> table = {
        {"saveLastOutputArchive:",
         [](TerminalWindow& w, const Viewing&, const Prompting& p) { reviewFocused(w, false, p); }},
        {"saveReviewedTabArchive:",
         [](TerminalWindow& w, const Viewing&, const Prompting& p) {
             if (!w.attachedSheet()) reviewFocused(w, true, p);
         }},
        {"archiveReviewedTabAndClose:",
         [](TerminalWindow& w, const Viewing&, const Prompting& p) { archiveAndClose(w, p); }},
        {"saveTabLayoutArchive:",
         [](TerminalWindow& w, const Viewing&, const Prompting& p) { reviewTabLayout(w, p); }},
        {"saveWindowLayoutArchive:",
         [](TerminalWindow& w, const Viewing&, const Prompting& p) { reviewWindowLayout(w, p); }},
        {"openSessionArchives:", showArchives},
    };
    return table;
}

}  // namespace

// Opens the store in the background, re-checks in opened(), writes in the background, then closes
// the tab or shows a toast in stored(). Failures of either background step end in an alert. The
// shared Saving keeps the state alive between these callbacks, after this function has returned.
void saveArchive(OmbryLibrary::SessionArchivePayload payload, VarekAICore::UUID identifier,
                 QPointer<TerminalWindow> window, std::shared_ptr<ReviewedClose> closing,
                 Recheck recheck, Prompting prompts) {
    auto saving = std::make_shared<Saving>(Saving{
        .payload = std::move(payload),
        .identifier = identifier,
        .window = window,
        .closing = closing,
        .recheck = std::move(recheck),
        .prompts = std::move(prompts),
        .observer = {},
    });
    if (closing) {
        // Held weakly, so the connection does not prolong the life of the close.
        std::weak_ptr<ReviewedClose> weak = closing;
        saving->observer = QObject::connect(
            qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [weak, window] {
                // Reports the loss at the moment the focus moves. Testing isKeyWindow() only at
                // the end would miss a window that lost the focus and regained it.
                if (auto held = weak.lock(); held && (!window || !window->isKeyWindow()))
                    held->loseKey();
            });
    }
    HistoryPrivacyAlerts::offMainThread<Store>(
        [] { return Location::current().openStore(); },
        [saving](std::shared_ptr<Store> store, std::exception_ptr failure) {
            if (failure) {
                ArchiveSheets::alertFailure(saving->window, failure, *saving->prompts);
                return saving->finish();
            }
            opened(saving, *store);
        });
}

bool answers(std::string_view action) {
    return menuActions().contains(action);
}

std::set<std::string> actions() {
    std::set<std::string> names;
    for (const auto& [name, action] : menuActions()) names.insert(name);
    return names;
}

// An unknown action is ignored; callers can ask answers() first.
void perform(TerminalWindow& window, std::string_view action, const Viewing& viewer,
             const Prompting& prompts) {
    if (const auto found = menuActions().find(action); found != menuActions().end())
        found->second(window, viewer, prompts);
}

}  // namespace Ombry::SessionArchiveActions
