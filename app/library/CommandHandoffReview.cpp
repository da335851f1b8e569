// The command hand-off's receiving side: the URL entry, eligibility, the review sheet and the
// checks after it.
#include "app/library/CommandHandoffReview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QUrl>
#include <algorithm>

#include "TermSession/session/TerminalSurfaceSession.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"
#include "app/session/OpenPanes.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry::CommandHandoffReview {
namespace {

using OmbryLibrary::CommandHandoff;

QString localized(const char* english) {
    return QCoreApplication::translate(table, english);
}

TermView::TerminalSurfaceView* terminalViewOf(PaneControls& pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
}

bool secureKeyboardEntryOn() {
    return AppDefaults::shared().boolean("secureKeyboardEntry") == true;
}

// focusWidget() gives the child that has or would regain the focus in this window, so the test can
// pass while another program's window is active. The pane's widget or a descendant of it counts.
bool hasWindowFocus(PaneControls& pane) {
    QWidget& widget = pane.widget();
    QWidget* focus = widget.window() ? widget.window()->focusWidget() : nullptr;
    return focus && (focus == &widget || widget.isAncestorOf(focus));
}

// Every condition of the review still holds (all but the insertion itself).
bool stillHolds(const Snapshot& snapshot, PaneControls& pane,
                const TerminalMCPSecureState& secureState) {
    TabbedWindow* window = snapshot.window;
    TabControls* tab = snapshot.tab.get();
    if (!window || !tab || !window->isVisible()) return false;
    if (!tab->laysOut(pane) || tab->focusedPane() != &pane) return false;
    // Equal revisions are required as well as the same focused pane, because focus may have moved
    // away and come back while the sheet was up.
    if (tab->layoutRevision() != snapshot.layoutRevision ||
        tab->focusRevision() != snapshot.focusRevision)
        return false;
    const auto privacy = pane.session().privacyState().stamp();
    // Being private at either moment refuses, and so does a changed generation when both moments
    // are public.
    if (snapshot.privacy.isPrivate || privacy.isPrivate ||
        privacy.generation != snapshot.privacy.generation)
        return false;
    if (secureState.current() != snapshot.secure) return false;
    // The sheet may have taken the keyboard, so the pane is focused again before the last check.
    // Earlier failures return above and leave the focus alone.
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

void execModal(QMessageBox& alert) {
    alert.exec();
}

bool openURLs(const OpenPanes& panes, const TerminalMCPSecureState& secureState,
              const QStringList& uris, const ModalRunner& runModal) {
    // One hand-off among other URIs claims the whole list: a hand-off and a web link together fail
    // the count test below, and neither is opened here.
    if (std::none_of(uris.begin(), uris.end(), isHandoffURI)) return false;
    const auto route = activeRoute();
    if (!route) return true;
    if (uris.size() != 1) {
        showHandoffAlert(panes.keyWindow(), localized(Texts::oneAtATime), std::nullopt, runModal);
        return true;
    }
    try {
        // Construction validates the URI and throws Failure, so presentHandoffReview is reached
        // only with an accepted command.
        const CommandHandoff handoff(uris.front().toStdString(), *route);
        presentHandoffReview(panes, secureState, handoff.command, panes.keyWindow(), runModal);
    } catch (const CommandHandoff::Failure& failure) {
        QString information = QString::fromUtf8(failure.what());
        if (failure.failureCase() == CommandHandoff::Failure::Case::invalid)
            information = localized(Texts::expectedForm)
                              .replace(QStringLiteral("%@"),
                                       QString::fromUtf8(CommandHandoff::rawValue(*route).data()));
        showHandoffAlert(panes.keyWindow(), localized(Texts::couldNotOpen), information, runModal);
    }
    return true;
}

bool canReceiveCommandHandoff(PaneControls& pane) {
    if (pane.isPrivate()) return false;
    if (secureKeyboardEntryOn()) return false;
    if (pane.session().isEditorPane()) return false;
    if (pane.session().remote()) return false;
    if (!pane.session().isShellIntegrated()) return false;
    if (!pane.isAtEmptyLocalPrompt()) return false;
    auto* terminal = pane.surfaceSession();
    // Only a definite false passes: a missing session, or one that cannot tell whether input is
    // hidden, refuses.
    if (!terminal || terminal->isInputHidden() != false) return false;
    auto* view = terminalViewOf(pane);
    // A surface that is not a terminal view has no composition to wait for and passes here, though
    // finishHandoffReview later insists on a view.
    return !view || !view->hasComposition();
}

bool handoffPaneIsReady(TabControls& tab, PaneControls& pane) {
    return tab.focusedPane() == &pane && hasWindowFocus(pane) && canReceiveCommandHandoff(pane);
}

Snapshot takeSnapshot(TabbedWindow& window, TabControls& tab, PaneControls& pane,
                      const TerminalMCPSecureState& secureState, const std::string& command) {
    // The values follow the field order of Snapshot. The two revisions share a type, so swapping
    // them would compile and make stillHolds compare the wrong counters.
    return {&pane,
            &window,
            &tab,
            tab.layoutRevision(),
            tab.focusRevision(),
            pane.session().privacyState().stamp(),
            secureState.current(),
            command};
}

PromptSheets::ReviewAlert makeHandoffReviewAlert(const std::string& command) {
    return PromptSheets::makeReviewAlert(
        localized(Texts::reviewMessage), localized(Texts::reviewInformation),
        QString::fromStdString(command), localized(Texts::commandLabel), localized(Texts::cancel),
        localized(Texts::insert));
}

void presentHandoffReview(const OpenPanes& panes, const TerminalMCPSecureState& secureState,
                          const std::string& command, TabbedWindow* window,
                          const ModalRunner& runModal) {
    // A null window gives a null tab, so the test of the tab also covers the window before it is
    // dereferenced below.
    TabControls* tab = window ? panes.tabIn(*window) : nullptr;
    if (!tab) {
        showHandoffAlert(panes.keyWindow(), localized(Texts::selectPrompt),
                         localized(Texts::focusPane), runModal);
        return;
    }
    PaneControls* pane = tab->focusedPane();
    if (window->attachedSheet()) return;
    if (!pane) {
        showHandoffAlert(panes.keyWindow(), localized(Texts::selectPrompt),
                         localized(Texts::focusPane), runModal);
        return;
    }
    if (!handoffPaneIsReady(*tab, *pane)) {
        pane->showToast(localized(Texts::focusEmptyPrompt));
        return;
    }
    // The stamps are taken after the readiness test and before the sheet appears, so a change
    // while the user reads the command shows up as a difference.
    const Snapshot snapshot = takeSnapshot(*window, *tab, *pane, secureState, command);
    const auto review = makeHandoffReviewAlert(command);
    // The handler owns a copy of the snapshot but only refers to secureState. With the alert as
    // context, the connection ends when the alert does. A button other than act inserts nothing.
    QObject::connect(review.alert, &QMessageBox::buttonClicked, review.alert,
                     [snapshot, &secureState, act = review.act](QAbstractButton* clicked) {
                         if (clicked == act) finishHandoffReview(snapshot, secureState);
                     });
    PromptSheets::showAsSheet(*window, review.alert);
}

bool finishHandoffReview(const Snapshot& snapshot, const TerminalMCPSecureState& secureState) {
    PaneControls* pane = snapshot.pane.get();
    // With the pane gone there is nowhere to show the toast.
    if (!pane) return false;
    auto* terminal = pane->surfaceSession();
    auto* view = terminalViewOf(*pane);
    // The order matters: evaluation stops at the first failure, so insertCommand comes last and
    // runs only after everything else has agreed.
    const bool inserted = stillHolds(snapshot, *pane, secureState) && terminal && view &&
                          view->admitUserInput() && terminal->insertCommand(snapshot.command);
    if (!inserted) {
        pane->showToast(localized(Texts::unavailable));
        return false;
    }
    pane->resetTypedExpansion();
    view->requestRender();
    return true;
}

void showHandoffAlert(TabbedWindow* key, const QString& title,
                      const std::optional<QString>& message, const ModalRunner& runModal) {
    auto* alert = PromptSheets::makeInformationAlert(title, message.value_or(QString()),
                                                     localized(Texts::close));
    // The alert is deleted here after a modal run, deleted unseen when the window already has a
    // sheet, and otherwise handed to showAsSheet.
    if (!key) {
        runModal(*alert);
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
