// The shared save pipeline of every archive action, the replaceable presenters and the menu
// actions.
#include <QGuiApplication>
#include <QMessageBox>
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
    QPointer<TerminalWindow> window;
    std::shared_ptr<ReviewedClose> closing;
    Recheck recheck;
    QMetaObject::Connection observer;
    void finish() { QObject::disconnect(observer); }
};

void stored(const std::shared_ptr<Saving>& saving, QPointer<PaneView> pane) {
    TerminalWindow* window = saving->window;
    if (saving->closing) {
        if (window && window->isVisible() && pane && saving->recheck(false) == pane.data()) {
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

void opened(const std::shared_ptr<Saving>& saving, const Store& store) {
    TerminalWindow* window = saving->window;
    if (!window || !window->isVisible()) return saving->finish();
    QPointer<PaneView> pane = saving->recheck(true);
    if (!pane) return saving->finish();
    HistoryPrivacyAlerts::offMainThread<bool>(
        [store, payload = saving->payload, identifier = saving->identifier] {
            store->save(payload, identifier);
            return true;
        },
        [saving, pane](std::shared_ptr<bool>, std::exception_ptr failure) {
            if (failure) {
                ArchiveSheets::alertFailure(saving->window, failure);
                return saving->finish();
            }
            stored(saving, pane);
        });
}

using Action = void (*)(TerminalWindow&, const Viewing& viewer);

void reviewFocused(TerminalWindow& window, bool includingTab) {
    if (PaneView* pane = ArchiveSheets::focusedPane(&window))
        reviewOutput(*pane, includingTab, nullptr);
}

void archiveAndClose(TerminalWindow& window) {
    PaneView* pane = ArchiveSheets::focusedPane(&window);
    if (!pane || window.attachedSheet()) return;
    auto closing = ReviewedClose::make(window, *pane);
    if (!closing) {
        pane->showToast(localized(Texts::closeNotAllowed));
        return;
    }
    reviewOutput(*pane, true, std::move(closing));
}

const std::map<std::string, Action, std::less<>>& menuActions() {
    static const std::map<std::string, Action, std::less<>> table = {
        {"saveLastOutputArchive:",
         [](TerminalWindow& w, const Viewing&) { reviewFocused(w, false); }},
        {"saveReviewedTabArchive:",
         [](TerminalWindow& w, const Viewing&) {
             if (!w.attachedSheet()) reviewFocused(w, true);
         }},
        {"archiveReviewedTabAndClose:",
         [](TerminalWindow& w, const Viewing&) { archiveAndClose(w); }},
        {"saveTabLayoutArchive:", [](TerminalWindow& w, const Viewing&) { reviewTabLayout(w); }},
        {"saveWindowLayoutArchive:",
         [](TerminalWindow& w, const Viewing&) { reviewWindowLayout(w); }},
        {"openSessionArchives:", showArchives},
    };
    return table;
}

}  // namespace

void saveArchive(OmbryLibrary::SessionArchivePayload payload, VarekAICore::UUID identifier,
                 QPointer<TerminalWindow> window, std::shared_ptr<ReviewedClose> closing,
                 Recheck recheck) {
    auto saving = std::make_shared<Saving>(
        Saving{std::move(payload), identifier, window, closing, std::move(recheck), {}});
    if (closing) {
        std::weak_ptr<ReviewedClose> weak = closing;
        saving->observer = QObject::connect(
            qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [weak, window] {
                if (auto held = weak.lock(); held && (!window || !window->isKeyWindow()))
                    held->loseKey();
            });
    }
    HistoryPrivacyAlerts::offMainThread<Store>(
        [] { return Location::current().openStore(); },
        [saving](std::shared_ptr<Store> store, std::exception_ptr failure) {
            if (failure) {
                ArchiveSheets::alertFailure(saving->window, failure);
                return saving->finish();
            }
            opened(saving, *store);
        });
}

AlertPresenter& alertPresenter() {
    static AlertPresenter presenter = [](QWidget* parent, const QString& message,
                                         const QString& informative) {
        auto* alert = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::Ok,
                                      parent ? parent->window() : nullptr);
        alert->setTextFormat(Qt::PlainText);
        if (!informative.isEmpty()) alert->setInformativeText(informative);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::ApplicationModal);
        alert->open();
    };
    return presenter;
}

std::function<void(QMessageBox&)>& sheetShown() {
    static std::function<void(QMessageBox&)> hook;
    return hook;
}

bool answers(std::string_view action) {
    return menuActions().contains(action);
}

std::set<std::string> actions() {
    std::set<std::string> names;
    for (const auto& [name, action] : menuActions()) names.insert(name);
    return names;
}

void perform(TerminalWindow& window, std::string_view action, const Viewing& viewer) {
    if (const auto found = menuActions().find(action); found != menuActions().end())
        found->second(window, viewer);
}

}  // namespace Ombry::SessionArchiveActions
