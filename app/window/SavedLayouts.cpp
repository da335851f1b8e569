/*
 * Opening a layout runs in fixed stages: the production question, then resolving each pane
 * description into a spawn spec, and only then replacing the origin tab's panes or making a
 * window. Resolving first means a bad host stops the opening while existing tabs are still
 * untouched. The new views are then paired with their descriptions in leaf order, and each start
 * command goes through a retry loop that waits for a prompt. In the other direction, a live pane
 * is read into a description, with its running command kept only when it passes several filters.
 */
#include "app/window/SavedLayouts.h"

#include <QApplication>
#include <QTimer>
#include <QUuid>
#include <filesystem>
#include <system_error>

#include "OmbryLibrary/paste/PasteRisk.h"
#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "TermMux/workspace/BusyPanes.h"
#include "TermSession/session/TerminalSession.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/remote/RemoteConnector.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowRegistry.h"
#include "privacy/redaction/Redactor.h"

using OmbryLibrary::LayoutShape;

namespace Ombry::SavedLayouts {

namespace {

using Pairs = std::vector<std::pair<PaneSpec, PaneView*>>;

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The pane's terminal session; null for a pane behind another kind of session.
TermSession::TerminalSession* terminalOf(PaneView& pane) {
    return dynamic_cast<TermSession::TerminalSession*>(&pane.session());
}

// A host with no stored profile counts as not production. For such a host only the pane's own
// profile mark can still raise the question in productionHosts().
bool isProductionHost(const std::string& host) {
    std::optional<OmbryLibrary::HostProfile> profile;
    try {
        profile = OmbryLibrary::HostProfileStore::shared().profile(host);
    } catch (const std::exception&) {
        return false;  // an unreadable hosts file names no production host
    }
    return profile && profile->environment.isProduction();
}

// Each pane description with the view of the pane opened for it, in leaf order.
Pairs pairUp(const LayoutShape<PaneSpec>& shape, const std::vector<PaneView*>& views) {
    // Pairing goes by position, so both lists must be in leaf order. It stops at the shorter one:
    // 3 descriptions and 2 views give 2 pairs.
    Pairs pairs;
    const auto specs = shape.leaves();
    for (std::size_t i = 0; i < specs.size() && i < views.size(); ++i)
        pairs.emplace_back(specs[i], views[i]);
    return pairs;
}

// The list must not be empty, because front() is taken unchecked; open() returns early when a
// replacement yields no views. Commands start at attempt 0 and may still be waiting for a prompt
// when the announcement is made.
void focusAndAnnounce(TabContentView& tab, const Pairs& panes, const LayoutSpec& layout) {
    tab.focus(panes.front().second, true);
    for (const auto& [spec, pane] : panes)
        if (spec.command) insertStartCommand(*spec.command, spec.runCommand, pane, 0);
    announceForAccessibility(QStringLiteral("Layout ") + fromStd(layout.name) +
                                 QStringLiteral(" opened. ") + tab.paneCountPhrase(),
                             &tab);
}

}  // namespace

std::vector<std::string> productionHosts(const LayoutSpec& layout) {
    std::vector<std::string> hosts;
    for (const PaneSpec& spec : layout.panes()) {
        if (!spec.host) continue;  // a production profile without a host asks nothing
        // Either mark is enough. A pane marked "production" on host a, a local pane and a pane on
        // host b with a production profile give a, b.
        if (spec.profile == productionProfile || isProductionHost(*spec.host))
            hosts.push_back(*spec.host);
    }
    return hosts;
}

QString productionQuestion(const LayoutSpec& layout, const std::vector<std::string>& hosts) {
    QStringList names;
    for (const auto& host : hosts) names << fromStd(host);
    return QStringLiteral("\u201C") + fromStd(layout.name) +
           QStringLiteral("\u201D opens a shell on ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" (production profile).");
}

QString replaceQuestion(std::size_t paneCount, std::size_t busyCount) {
    // For 3 panes with 1 busy this reads "3 shells will end, 1 with a command still running."; for
    // a single pane the "s" is dropped.
    return QString::number(paneCount) + QStringLiteral(" shell") +
           (paneCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" will end, ") +
           QString::number(busyCount) + QStringLiteral(" with a command still running.");
}

TermMux::PaneSpawnSpec spawnSpec(const TabServices& tabs, const PaneSpec& spec) {
    if (!tabs.makesPanes())
        throw TabContentView::Failure(TabContentView::FailureCase::noPaneBuilder);
    TermMux::PaneSpawnSpec made;
    // The error_code form of exists() answers false instead of throwing, so a folder that cannot
    // be examined is treated like a missing one.
    std::error_code error;
    // A host wins over a folder: when both are set, the folder is ignored.
    if (spec.host) {
        // Throws when the Corsalis agent is chosen and unavailable.
        made.request.remote = RemoteConnector::launchTarget(*spec.host, tabs.remoteBootstrap(),
                                                            RemoteConnector::Seams());
        // Without this throw the request would carry no remote, and a pane meant for ssh would be
        // described as a local one.
        if (!made.request.remote) throw StagingFailure(StagingFailureCase::invalidHost);
    } else if (spec.directory && std::filesystem::exists(*spec.directory, error)) {
        made.request.directory = spec.directory;
    }
    made.name = spec.name;
    made.color = spec.color;
    return made;
}

TermMux::TabModel::SpawnShape spawnSpecs(const TabServices& tabs,
                                         const LayoutShape<PaneSpec>& shape) {
    // The first leaf that fails throws out of the whole mapping, so callers get specs for the full
    // shape or none at all.
    return shape.map([&](const PaneSpec& spec) { return spawnSpec(tabs, spec); });
}

std::vector<PaneView*> replaceContent(TabContentView& tab,
                                      const TermMux::TabModel::SpawnShape& specs,
                                      const LayoutPrompts::Question& question) {
    // The tab is counted as it stands when the question comes, after the new panes were spawned.
    return tab.restoreLayout(specs, [&] {
        const auto panes = TermMux::tallyPanes({&tab.model()});
        // With no busy pane the answer is yes without asking. A declined question makes this
        // false, which open() sees as an empty list of views.
        return panes.busy == 0 ||
               question(&tab, QStringLiteral("Replace this tab?"),
                        replaceQuestion(panes.panes, panes.busy), QStringLiteral("Replace"));
    });
}

void open(const LayoutSpec& layout, TerminalWindow* origin,
          std::optional<LayoutSpec::OpenTarget> target, TerminalWindowRegistry* windows,
          const LayoutPrompts& prompts) {
    // Asked before anything is resolved or spawned. Declining is the user's choice, so it returns
    // without a beep.
    if (const auto hosts = productionHosts(layout);
        !hosts.empty() &&
        !prompts.question(origin ? origin->content() : nullptr,
                          QStringLiteral("Connect to production?"),
                          productionQuestion(layout, hosts), QStringLiteral("Connect")))
        return;
    // A registry passed by the caller wins; the origin's is only the fallback.
    if (!windows && origin) windows = origin->registry();
    TabServices* tabs = origin    ? &origin->content()->services()
                        : windows ? &windows->tabServices()
                                  : nullptr;
    std::optional<TermMux::TabModel::SpawnShape> specs;
    try {
        // Missing services are turned into the same failure as services that make no panes, so the
        // one handler below beeps for both.
        if (!tabs) throw TabContentView::Failure(TabContentView::FailureCase::noPaneBuilder);
        specs = spawnSpecs(*tabs, layout.root);
    } catch (const std::exception&) {
        prompts.beep();
        return;
    }
    const auto destination = target.value_or(layout.openIn);
    if (destination == LayoutSpec::OpenTarget::replaceTab) {
        if (!origin) {  // nowhere to put the panes: say so with a beep
            prompts.beep();
            return;
        }
        TabContentView& tab = *origin->content();
        std::vector<PaneView*> opened;
        try {
            opened = replaceContent(tab, *specs, prompts.question);
        } catch (const std::exception&) {
            prompts.beep();
            return;
        }
        // Empty means the user declined the replacement. That is no failure, so there is no beep,
        // and focusAndAnnounce() needs at least one pane.
        if (opened.empty()) return;
        focusAndAnnounce(tab, pairUp(layout.root, opened), layout);
        return;
    }
    std::optional<QSize> size;
    // A new tab or window takes the size of the origin's content; without an origin the size is
    // left unset.
    if (origin) size = origin->content()->size();
    TermMux::Workspace* workspace = origin    ? origin->workspace()
                                    : windows ? &windows->workspace()
                                              : nullptr;
    if (!workspace) {  // no tab to open beside and no registry: nowhere to put the panes
        prompts.beep();
        return;
    }
    TerminalWindow* window = nullptr;
    try {
        window = TerminalWindow::make(*tabs, *workspace, *specs, size);
    } catch (const std::exception&) {
        prompts.beep();
        return;
    }
    window->layoutPrompts = prompts;
    if (windows) windows->addWindow(window);
    // Without an origin there is no group to join, so a layout meant for a new tab also becomes a
    // centred window of its own.
    if (destination == LayoutSpec::OpenTarget::newWindow || !origin) {
        window->center();
    } else {
        window->setLevel(origin->level());
        origin->addTabbedWindow(window, TabbedWindow::Order::above);
    }
    window->makeKeyAndOrderFront();
    focusAndAnnounce(*window->content(), pairUp(layout.root, window->content()->panes()), layout);
}

void insertStartCommand(const std::string& command, bool run, QPointer<PaneView> pane,
                        int attempt) {
    // The pane may be destroyed or taken out of its tab between two attempts. The QPointer is then
    // null or the parent is another kind of widget, and the retries end silently.
    if (!pane || !qobject_cast<TabContentView*>(pane->parentWidget())) return;
    TermSession::TerminalSession* terminal = terminalOf(*pane);
    // A full-screen program uses the alternate screen and would take the text as its own input. A
    // session that is no TerminalSession is never ready, so its command ends in the toast below.
    const bool ready = pane->model().atPrompt && terminal && !terminal->isAlternateScreenActive();
    if (!ready) {
        // Attempts 0 to 49 each schedule one more, so the call with attempt 50 gives up, after 50
        // waits of 200 ms, about 10 seconds.
        if (attempt > lastStartCommandAttempt) {
            pane->showToast(QString::fromUtf8(notInsertedToast));
            return;
        }
        // The timer hangs on the application and not on the pane, so the QPointer check at the top
        // must catch a pane that is gone. The command is copied because the caller's string may
        // not live until the timer fires.
        QTimer::singleShot(startCommandRetryMilliseconds, qApp, [command, run, pane, attempt] {
            insertStartCommand(command, run, pane, attempt + 1);
        });
        return;
    }
    if (!terminal->insertCommand(command)) {
        pane->showToast(QString::fromUtf8(refusedToast));
        return;
    }
    if (auto* view = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()))
        view->requestRender();
    // Without the run switch the text stays at the prompt for the user to edit or start.
    if (!run) return;
    // The text is already inserted here; these checks only hold back the Return. "make\nmake test"
    // therefore stays at the prompt with a toast, even with the run switch on.
    if (command.find('\n') != std::string::npos ||
        !OmbryLibrary::PasteRisk::detect(std::string_view(command)).empty()) {
        pane->showToast(QString::fromUtf8(notRunToast));
        return;
    }
    // A carriage return is what the Return key sends, and it is what starts the inserted line.
    terminal->sendText("\r");
}

std::optional<std::string> runningCommand(const TermSession::CommandLog::Entry& entry) {
    if (entry.finished) return std::nullopt;
    return entry.command;
}

bool isCapturable(const std::string& command) {
    // size() counts bytes, so non-ASCII text reaches the limit with fewer characters. The empty
    // test must come first, because front() below needs at least one character.
    if (command.empty() || command.size() > longestCapturedCommand) return false;
    if (command.front() == ' ' || command.front() == '\t') return false;
    return !TermPrivacy::Redactor::containsSecrets(std::string_view(command));
}

PaneSpec capturePaneSpec(PaneView& pane) {
    PaneSpec spec;
    spec.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    spec.name = pane.model().customName;
    spec.color = pane.model().color;
    const auto& remote = pane.session().remote();
    // A remote pane gets no folder, as spawnSpec() would ignore it next to a host.
    if (!remote) spec.directory = pane.session().currentDirectory();
    auto* terminal = terminalOf(pane);
    const bool hidden = pane.isPrivate() || (terminal && terminal->screenshotModeOn());
    // Two signs must agree that a command is running: the pane is not at a prompt and the last log
    // entry is unfinished. Private panes and terminals in screenshot mode never give up their
    // command.
    if (!pane.model().atPrompt && !hidden)
        if (const auto last = pane.session().lastCommand())
            if (auto command = runningCommand(*last); command && isCapturable(*command))
                spec.command = std::move(command);
    // A captured command is inserted on reopening but not started, until someone turns its run
    // switch on.
    spec.runCommand = false;
    if (remote) {
        // The destination of the connection plan is preferred. Without a plan, user "deploy" and
        // host "db1" give "deploy@db1", and no user gives just "db1".
        if (remote->plan)
            spec.host = remote->plan->destination;
        else
            spec.host = remote->user ? *remote->user + "@" + remote->host : remote->host;
        // The mark is stored with the pane, so productionHosts() still asks later even if the
        // hosts file no longer names the host as production.
        if (isProductionHost(*spec.host)) spec.profile = productionProfile;
    }
    return spec;
}

}  // namespace Ombry::SavedLayouts
