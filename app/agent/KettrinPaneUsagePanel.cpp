/*
 * Looks up the agent usage of the focused pane on a worker thread and shows the answer as a sheet.
 * show() records the window, tab, pane, process and privacy state in a Lookup, then a detached
 * thread runs the fetch and queues the outcome back to the main thread. There finish() compares
 * the recorded state with the present one, presents the alert if nothing changed and lets the next
 * lookup start. reading_ spans that whole path, so a second request in between is ignored.
 */
#include "app/agent/KettrinPaneUsagePanel.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <thread>

#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"
#include "app/session/OmbrySession.h"
#include "app/session/OpenPanes.h"
#include "app/session/TerminalMCPSecureState.h"
#include "app/session/WeakPane.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {
namespace {

using Transport = OmbryLibrary::KettrinPaneUsageTransport;
using Runtime = OmbryLibrary::KettrinPaneUsageWire::Runtime;

QString text(const char* english) {
    return QCoreApplication::translate(KettrinPaneUsagePanel::table, english);
}

OmbrySession* sessionOf(PaneControls* pane) {
    return pane ? dynamic_cast<OmbrySession*>(&pane->session()) : nullptr;
}

// None when the pane is null, has another kind of session or has no process, or when the process
// lookup finds nothing.
std::optional<Transport::ProcessIdentity> identityOf(PaneControls* pane) {
    auto* session = sessionOf(pane);
    if (!session) return std::nullopt;
    const auto pid = session->processID();
    return pid ? Transport::ProcessIdentity::lookup(*pid) : std::nullopt;
}

}  // namespace

// The key terminal window, its tab and its focused pane as the lookup started.
struct KettrinPaneUsagePanel::Lookup {
    // Both pointers clear themselves when their widget is destroyed, so a window or tab closed
    // during the lookup reads as null in stillShowable().
    QPointer<TabbedWindow> window;
    QPointer<QWidget> content;
    WeakPane pane;
    Identity identity;
    // Compared for equality at the end; a different value drops the outcome even if the same pane
    // has the focus again.
    std::uint64_t focusRevision = 0;
    TermMux::SessionPrivacyStamp privacy;
    TerminalMCPSecureState::Stamp secure;
};

KettrinPaneUsagePanel::Fetch KettrinPaneUsagePanel::companionFetch() {
    return [](const Identity& identity) { return Transport::fetchUsage(identity); };
}

KettrinPaneUsagePanel::KettrinPaneUsagePanel(Fetch fetch, OpenPanes& panes,
                                             const TerminalMCPSecureState& secureState)
    : fetch_(std::move(fetch)), panes_(panes), secureState_(secureState) {}

// A window that already carries a sheet is refused, so an answer never replaces a question the
// user still has open.
TabbedWindow* KettrinPaneUsagePanel::showableWindow() const {
    auto* window = panes_.keyWindow();
    if (!window || !window->contentWidget() || window->attachedSheet()) return nullptr;
    return window;
}

// A null pane is accepted and is not eligible, which lets callers pass the result of focusedIn()
// unchecked.
bool KettrinPaneUsagePanel::isEligible(PaneControls* pane) {
    auto* session = sessionOf(pane);
    if (!session || AppValidationProfile::active()) return false;
    if (session->privacyState().stamp().isPrivate) return false;
    // A preference that was never set counts as off.
    if (AppDefaults::shared().boolean("secureKeyboardEntry").value_or(false)) return false;
    if (session->isEditorPane() || session->remote()) return false;
    return !session->remoteContext()->currentHost();
}

bool KettrinPaneUsagePanel::canShow() const {
    if (reading_) return false;
    auto* window = showableWindow();
    return window && isEligible(panes_.focusedIn(*window));
}

MenuItemState KettrinPaneUsagePanel::validate(std::string_view) {
    MenuItemState state;
    state.enabled = canShow();
    return state;
}

void KettrinPaneUsagePanel::perform(std::string_view, int) {
    show();
}

void KettrinPaneUsagePanel::show() {
    // The checks of canShow() are made again here because show() can be called without validate(),
    // and because each step needs the window and pane it found.
    if (reading_) return;
    auto* window = showableWindow();
    if (!window) return;
    auto* pane = panes_.focusedIn(*window);
    if (!isEligible(pane)) return;
    const auto identity = identityOf(pane);
    if (!identity) return;

    // Everything is recorded on the main thread before the worker starts. The worker itself reads
    // just the identity and carries the rest back for finish().
    Lookup lookup{window,
                  window->contentWidget(),
                  pane,
                  *identity,
                  pane->tabFocusRevision(),
                  pane->session().privacyState().stamp(),
                  secureState_.current()};
    // Set before the thread starts and cleared in finish(). Every way out of the worker must
    // therefore yield an outcome, or the menu item would stay disabled.
    reading_ = true;
    // The answer goes back through the application object, which outlives the panel; a panel
    // gone by then drops it.
    std::thread([panel = QPointer<KettrinPaneUsagePanel>(this), lookup, fetch = fetch_] {
        Outcome outcome = Failed{};
        try {
            // An empty optional is a success without usage, which the alert words differently from
            // a failure.
            outcome = fetch(lookup.identity);
        } catch (...) {
            // An exception leaving a thread's function would end the process, so whatever the
            // fetch throws becomes an ordinary failure.
            outcome = Failed{};
        }
        if (auto* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [panel, lookup, outcome] {
                    // The panel is tested here, on the main thread, rather than in the worker, so
                    // it cannot be destroyed between the test and the call.
                    if (panel) panel->finish(lookup, outcome);
                },
                Qt::QueuedConnection);
    }).detach();
}

// Null pointers are ruled out first because the later checks dereference the window and the pane.
bool KettrinPaneUsagePanel::stillShowable(const Lookup& lookup) const {
    PaneControls* pane = lookup.pane.get();
    if (!lookup.window || !lookup.content || !pane) return false;
    if (panes_.keyWindow() != lookup.window) return false;
    if (lookup.window->attachedSheet()) return false;
    if (lookup.window->contentWidget() != lookup.content) return false;
    if (panes_.focusedIn(*lookup.window) != pane) return false;
    if (pane->widget().parentWidget() != lookup.content) return false;
    if (!pane->isFocusedInTab()) return false;
    if (pane->tabFocusRevision() != lookup.focusRevision) return false;
    if (!isEligible(pane)) return false;
    const auto privacy = pane->session().privacyState().stamp();
    // Comparing generations as well as the flag drops the answer when the stamp moved on during
    // the lookup, even if the pane is not private now.
    if (lookup.privacy.isPrivate || privacy.isPrivate ||
        privacy.generation != lookup.privacy.generation)
        return false;
    if (secureState_.current() != lookup.secure) return false;
    // The process is looked up afresh. If the shell has exited there is no identity, and an empty
    // optional never equals the recorded one.
    return identityOf(pane) == lookup.identity;
}

void KettrinPaneUsagePanel::finish(const Lookup& lookup, const Outcome& outcome) {
    if (stillShowable(lookup)) present(alert(outcome), lookup.window);
    // Cleared whether or not the alert was shown. The sheet opens without blocking, so from here
    // on it is the attached sheet that keeps canShow() false.
    reading_ = false;
}

KettrinPaneUsagePanel::Alert KettrinPaneUsagePanel::alert(const Outcome& outcome) {
    // There are two levels to unpack: a null pointer means the fetch failed, and an empty optional
    // behind it means no usage was matched.
    const auto* success = std::get_if<std::optional<Usage>>(&outcome);
    // A build that trusts no metering program (every Linux build unless one is named at build
    // time) can never read usage: it says so rather than send the person after a program.
    if (!success)
        return {text("Agent Usage Unavailable"),
                Transport::defaultConfiguration().trustedDigest
                    ? text("The agent usage program did not answer. Check that it is running "
                           "with its local agent API enabled.")
                    : text("Per-pane agent usage is not available on Linux.")};
    if (!*success)
        return {text("No Matched Agent Usage"),
                text("Kettrin has no usage for an agent verified in this pane.")};
    // In a US English locale 1234567 tokens and a cost of 1.5 give "1,234,567 tokens" and a second
    // line ending in "€1.50". Without a cost the second line is left out.
    const Usage& usage = **success;
    const QLocale locale;
    QString lines =
        text("%@ tokens")
            .replace("%@", locale.toString(static_cast<qulonglong>(usage.tokens.total)));
    if (usage.estimatedAPICostEUR)
        lines += "\n" + text("Estimated API-equivalent cost %@")
                            .replace("%@", locale.toCurrencyString(*usage.estimatedAPICostEUR,
                                                                   QStringLiteral("€"), 2));
    return {usage.runtime == Runtime::claudeCode ? QStringLiteral("Claude Code")
                                                 : QStringLiteral("Codex"),
            lines};
}

// The box deletes itself on closing, so the caller keeps no pointer to it. The window must be
// non-null.
void KettrinPaneUsagePanel::present(const Alert& alert, TabbedWindow* window) {
    auto* box = new QMessageBox();
    box->setIcon(QMessageBox::Information);
    box->setText(alert.message);
    box->setInformativeText(alert.informative);
    box->addButton(text("Close"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    window->attachSheet(box);
    // Detaching the sheet lets showableWindow() accept the window again. With the window as
    // context, the connection ends if the window is destroyed first.
    QObject::connect(box, &QMessageBox::finished, window,
                     [window] { window->attachSheet(nullptr); });
    box->open();
}

}  // namespace Ombry
