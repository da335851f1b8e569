// The command hand-off's receiving side: the URL entry, eligibility, the review sheet and the
// checks after it.
#include "app/library/CommandHandoffReview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QUrl>
#include <algorithm>

#include "TermView/view/TerminalSurfaceView.h"  // before any Qt header: the engine names a method emit
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::CommandHandoffReview {
namespace {

using OmbryLibrary::CommandHandoff;

QString localized(const char* english) {
    return QCoreApplication::translate(table, english);
}

TermView::TerminalSurfaceView* terminalViewOf(PaneView& pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
}

bool secureKeyboardEntryOn() {
    return AppDefaults::shared().boolean("secureKeyboardEntry") == true;
}

bool hasWindowFocus(PaneView& pane) {
    QWidget* focus = pane.window() ? pane.window()->focusWidget() : nullptr;
    return focus && (focus == &pane || pane.isAncestorOf(focus));
}

bool isPaneOf(TabContentView& tab, PaneView* pane) {
    const auto panes = tab.panes();
    return std::find(panes.begin(), panes.end(), pane) != panes.end();
}

// Every condition of the review still holds (all but the insertion itself).
bool stillHolds(const Snapshot& snapshot, PaneView& pane) {
    TerminalWindow* window = snapshot.window;
    TabContentView* tab = snapshot.tab;
    if (!window || !tab || !window->isVisible() || window->content() != tab) return false;
    if (pane.parentWidget() != tab || tab->focused() != &pane) return false;
    if (tab->tree().revision() != snapshot.layoutRevision ||
        tab->focusRevision() != snapshot.focusRevision)
        return false;
    if (!isPaneOf(*tab, &pane)) return false;
    const auto privacy = pane.session().privacyState().stamp();
    if (snapshot.privacy.isPrivate || privacy.isPrivate ||
        privacy.generation != snapshot.privacy.generation)
        return false;
    if (TerminalMCPSecureState::current() != snapshot.secure) return false;
    pane.focusSurface();
    return canReceiveCommandHandoff(pane);
}

}  // namespace

std::optional<CommandHandoff::Route> activeRoute() {
    return CommandHandoff::routeForBundleIdentifier(bundleIdentifier());
}

bool isHandoffURI(const QString& uri) {
    const QString scheme = uri.section(QLatin1Char(':'), 0, 0).toLower();
    return uri.contains(QLatin1Char(':')) &&
           CommandHandoff::routeFromRawValue(scheme.toStdString()).has_value();
}

bool openURLs(const QStringList& uris) {
    if (std::none_of(uris.begin(), uris.end(), isHandoffURI)) return false;
    const auto route = activeRoute();
    if (!route) return true;
    if (uris.size() != 1) {
        showHandoffAlert(localized(Texts::oneAtATime), std::nullopt);
        return true;
    }
    try {
        const CommandHandoff handoff(uris.front().toStdString(), *route);
        presentHandoffReview(handoff.command, TerminalWindow::keyTerminalWindow());
    } catch (const CommandHandoff::Failure& failure) {
        QString information = QString::fromUtf8(failure.what());
        if (failure.failureCase() == CommandHandoff::Failure::Case::invalid)
            information = localized(Texts::expectedForm)
                              .replace(QStringLiteral("%@"),
                                       QString::fromUtf8(CommandHandoff::rawValue(*route).data()));
        showHandoffAlert(localized(Texts::couldNotOpen), information);
    }
    return true;
}

bool canReceiveCommandHandoff(PaneView& pane) {
    if (pane.isPrivate()) return false;
    if (secureKeyboardEntryOn()) return false;
    if (pane.session().isEditorPane()) return false;
    if (pane.session().remote()) return false;
    if (!pane.session().isShellIntegrated()) return false;
    if (!pane.isAtEmptyLocalPrompt()) return false;
    auto* terminal = pane.surfaceSession();
    if (!terminal || terminal->isInputHidden() != false) return false;
    auto* view = terminalViewOf(pane);
    return !view || !view->hasComposition();
}

bool handoffPaneIsReady(TerminalWindow& window, PaneView& pane) {
    return window.content() && window.content()->focused() == &pane && hasWindowFocus(pane) &&
           canReceiveCommandHandoff(pane);
}

Snapshot takeSnapshot(TerminalWindow& window, PaneView& pane, const std::string& command) {
    TabContentView* tab = window.content();
    return {&pane,
            &window,
            tab,
            tab->tree().revision(),
            tab->focusRevision(),
            pane.session().privacyState().stamp(),
            TerminalMCPSecureState::current(),
            command};
}

PromptSheets::ReviewAlert makeHandoffReviewAlert(const std::string& command) {
    return PromptSheets::makeReviewAlert(
        localized(Texts::reviewMessage), localized(Texts::reviewInformation),
        QString::fromStdString(command), localized(Texts::commandLabel), localized(Texts::cancel),
        localized(Texts::insert));
}

void presentHandoffReview(const std::string& command, TerminalWindow* window) {
    if (!window || !window->content()) {
        showHandoffAlert(localized(Texts::selectPrompt), localized(Texts::focusPane));
        return;
    }
    PaneView* pane = window->content()->focused();
    if (window->attachedSheet()) return;
    if (!pane) {
        showHandoffAlert(localized(Texts::selectPrompt), localized(Texts::focusPane));
        return;
    }
    if (!handoffPaneIsReady(*window, *pane)) {
        pane->showToast(localized(Texts::focusEmptyPrompt));
        return;
    }
    const Snapshot snapshot = takeSnapshot(*window, *pane, command);
    const auto review = makeHandoffReviewAlert(command);
    QObject::connect(review.alert, &QMessageBox::buttonClicked, review.alert,
                     [snapshot, act = review.act](QAbstractButton* clicked) {
                         if (clicked == act) finishHandoffReview(snapshot);
                     });
    PromptSheets::showAsSheet(*window, review.alert);
}

bool finishHandoffReview(const Snapshot& snapshot) {
    PaneView* pane = snapshot.pane;
    if (!pane) return false;
    auto* terminal = pane->surfaceSession();
    auto* view = terminalViewOf(*pane);
    const bool inserted = stillHolds(snapshot, *pane) && terminal && view &&
                          view->admitUserInput() && terminal->insertCommand(snapshot.command);
    if (!inserted) {
        pane->showToast(localized(Texts::unavailable));
        return false;
    }
    pane->feedExpander({TypedInput::Kind::other, {}});
    view->requestRender();
    return true;
}

std::function<void(QMessageBox&)>& runModal() {
    static std::function<void(QMessageBox&)> run = [](QMessageBox& alert) { alert.exec(); };
    return run;
}

void showHandoffAlert(const QString& title, const std::optional<QString>& message) {
    auto* alert = PromptSheets::makeInformationAlert(title, message.value_or(QString()),
                                                     localized(Texts::close));
    TabbedWindow* key = TabGroupWindow::keyWindow();
    if (!key) {
        runModal()(*alert);
        delete alert;
        return;
    }
    if (key->attachedSheet()) {
        delete alert;
        return;
    }
    PromptSheets::showAsSheet(*key, alert);
}

}  // namespace Ombry::CommandHandoffReview
