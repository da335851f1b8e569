// The session archive actions of a terminal window: the last command output of the focused pane
// saved as an encrypted archive, the same with the tab's geometry, the same followed by closing
// the tab, and the layout-only archives of a tab and of a window. Every action shows the exact
// text or layout that will be stored before anything is written and checks the pane again after
// the user confirmed; nothing is archived from a pane that is remote, private, at a password
// prompt, under secure keyboard entry, busy, or whose output the user excluded from sharing.
// Every action shows its alerts and asks its questions through the prompts it is given
// (ArchivePrompts.h). Main thread only, except where a function says it blocks.
#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "OmbryLibrary/archive/SessionArchivePayload.h"
#include "TermMux/workspace/SessionPrivacyState.h"
#include "TermSession/session/CommandLog.h"
#include "ai-core/base/UUID.h"
#include "app/archive/ArchivePrompts.h"
#include "app/session/TerminalMCPSecureState.h"
#include "common/CaseFailure.h"
#include "platform/crypto/SymmetricKey.h"

class QLineEdit;
class QPlainTextEdit;
class QWidget;
class QMessageBox;

namespace OmbryLibrary {
class SessionArchiveStore;
}

namespace Ombry {

class PaneView;
class TabContentView;
class TabGroupWindow;
class TerminalWindow;

namespace SessionArchiveActions {

class ArchiveViewer;
// The viewer the archives open in (SessionArchiveViewer.h); it may go before a browser it was
// handed to answers.
using Viewing = std::weak_ptr<ArchiveViewer>;

// The texts shown, by their English keys (looked up in the table "Menu" where marked).
namespace Texts {
inline constexpr const char* table = "Menu";
inline constexpr const char* notEligible =
    "Archive output from a completed command at a public local prompt.";  // fixed
inline constexpr const char* excluded =
    "Output hidden in this pane and excluded from Ombry sharing.";  // "OutputSecretWarning"
inline constexpr const char* cannotArchive = "This command output cannot be archived.";
inline constexpr const char* tabLimit = "Choose a tab with up to %ld panes.";
inline constexpr const char* closeNotAllowed =
    "Archive and close from a tab with one idle, public local shell.";
inline constexpr const char* invalidName = "Choose a short name without line breaks.";  // fixed
inline constexpr const char* changed =
    "The tab or output changed. Review it again to save an archive.";
inline constexpr const char* saved = "Session archive saved";  // fixed
inline constexpr const char* keyringRefused =
    "The session archives' key could not be read from or stored in the keyring.";
inline constexpr const char* savedLeftOpen = "Archive saved. The tab changed and was left open.";
inline constexpr const char* archiveName = "Archive name";
inline constexpr const char* preview = "Exact archive preview";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* saveArchive = "Save Archive";
inline constexpr const char* saveAndClose = "Save Archive and Close Tab";
}  // namespace Texts

// The filter's byte limit of the text shown and stored.
inline constexpr std::int64_t filterByteLimit = 16'384;
// The longest archive name, in UTF-8 bytes.
inline constexpr std::size_t maximumNameBytes = 256;
// The HKDF info label of the QA profile's archive key; fixed once archives exist.
inline constexpr std::string_view fixtureKeyInfo = "ombry qa session archives";
static_assert(fixtureKeyInfo.size() == 25);
inline constexpr const char* folderName = "Session Archives";
inline constexpr const char* keychainServiceSuffix = ".storage";
// The engine tags of the two output archives.
inline constexpr std::string_view textEngineBuild = "ombry-text-v1";

enum class FailureCase { keychainUnavailable };
class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
  public:
    explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override {
        return "Session archives require an available keyring (Secret Service) for this Ombry "
               "build.";
    }
};

// Where the archives live and how the store's key is found.
struct Location {
    std::filesystem::path directory;
    // The keyring access group; absent under the QA profile or when the keyring is unavailable.
    std::optional<std::string> group;
    std::optional<std::string> bundleIdentifier;
    // Only under the isolated QA profile: the key in place of the keyring's.
    std::shared_ptr<const OmbryCrypto::SymmetricKey> fixtureKey;

    // "Session Archives" beside the history database (the QA profile's support folder under the
    // profile), the keyring group the build's keychain decision gives. It asks the keyring
    // whether it answers: call it off the main thread.
    static Location current();
    // The folder of current(), without asking the keyring.
    static std::filesystem::path currentDirectory();
    // Opens the store: with the fixture key, else through the keyring item (service: the
    // bundle identifier + ".storage"), else keychainUnavailable. The store's own failures pass
    // through. Blocks: never on the main thread.
    std::shared_ptr<const OmbryLibrary::SessionArchiveStore> openStore() const;
};

// The QA key: HKDF-SHA256 over the profile's key, no salt, the fixed info label, 32 bytes.
OmbryCrypto::SymmetricKey deriveFixtureKey(const OmbryCrypto::SymmetricKey& profileKey);

// ---- Eligibility ----
// May the pane's last output be archived now.
bool canArchiveOutput(PaneView& pane);
// May the pane's tab be archived and closed now (the pane alone in the window's tab).
bool canArchiveAndClose(PaneView& pane, TerminalWindow& window);

// What was reviewed: the last public command, its raw output and the stamps at review time.
struct Capture {
    TermSession::CommandLog::Entry entry;
    std::string output;
    TermMux::SessionPrivacyStamp privacy;
    TerminalMCPSecureState::Stamp secure;
    // The pane may still archive, the session accepts the entry under the stamps, and the last
    // public output is still this entry with the same bytes.
    bool isStillValid(PaneView& pane) const;
};

// The tab geometry reviewed with the output.
struct ReviewedLayout {
    QPointer<TabContentView> source;
    std::uint64_t treeRevision = 0;
    std::uint64_t focusRevision = 0;
    std::string geometry;  // the encoded reviewed-tab document
    // Throws the tab layout's Failure when the tree holds more than 16 panes or not the pane.
    ReviewedLayout(TabContentView& tab, PaneView& pane);
};

// One archive-and-close attempt: what must still hold when the tab is closed.
class ReviewedClose {
  public:
    // Nothing unless canArchiveAndClose holds.
    static std::shared_ptr<ReviewedClose> make(TerminalWindow& window, PaneView& pane);
    bool isStillValid(PaneView& pane) const;
    // Set once the window stopped being the key window after the user confirmed.
    void loseKey() { lostKey_ = true; }
    bool lostKey() const { return lostKey_; }
    TerminalWindow* window() const;

  private:
    ReviewedClose() = default;
    QPointer<QObject> window_;
    QPointer<QObject> group_;
    bool hadGroup_ = false;
    std::uint64_t inputRevision_ = 0;
    std::string paneID_;
    bool lostKey_ = false;
};

// ---- The output archives ----
// Captures, masks and filters the pane's last output and shows the review sheet; a refusal is
// a toast on the pane.
void reviewOutput(PaneView& pane, bool includingTab, std::shared_ptr<ReviewedClose> closing,
                  const Prompting& prompts);
// The masked output: every agent-bridge token and the editor server's token (the one the pane's
// effects name) replaced.
std::string maskedOutput(std::string output, PaneView& pane);
// The trimmed name is not empty, at most 256 bytes and free of line breaks, other controls and
// every other character that does not show as itself (fillers, blank marks, direction controls).
bool isValidArchiveName(const QString& trimmedName);
// Why the trimmed name is refused: the fixed sentence for an empty or long name or one with line
// breaks or other controls, else the sentence that shows the name with its disguising characters
// escaped.
QString invalidArchiveNameText(const QString& trimmedName);
// A read-only scrolling monospaced text view of the text, scrolled to its start.
QPlainTextEdit* makePreview(const QString& text, const QString& accessibilityLabel);

// The shared save pipeline: takes the location and opens its store off the main thread (the
// keyring decision may wait for the keyring), asks the re-check for the pane to report to
// (messages on), saves, then closes the window (with a ReviewedClose whose re-check still gives
// the same pane) or toasts. Failures become an alert on the window.
using Recheck = std::function<PaneView*(bool showingMessage)>;
void saveArchive(OmbryLibrary::SessionArchivePayload payload, VarekAICore::UUID identifier,
                 QPointer<TerminalWindow> window, std::shared_ptr<ReviewedClose> closing,
                 Recheck recheck, Prompting prompts);

// ---- The layout archives ----
void reviewTabLayout(TerminalWindow& window, const Prompting& prompts);
void reviewWindowLayout(TerminalWindow& window, const Prompting& prompts);

// ---- The browser ----
inline constexpr int browserPopupWidth = 420;
inline constexpr int browserPopupHeight = 30;
// Lists the store (never opening it when its folder is absent) and shows the browser sheet, or
// the alert "No Session Archives Available"; the archives it opens show in the viewer.
void showArchives(TerminalWindow& window, const Viewing& viewer, const Prompting& prompts);
// "Window Layout", "Tab Layout", "Tab with Reviewed Output" or "Command Output".
QString kindLabel(std::string_view engineBuild);
// The list item of an archive: title · kind · medium date and time in the user's locale.
QString itemTitle(const std::string& title, std::string_view engineBuild, double capturedAt);
// ---- Menu wiring ----
bool answers(std::string_view action);
std::set<std::string> actions();
void perform(TerminalWindow& window, std::string_view action, const Viewing& viewer,
             const Prompting& prompts);

// The text in the table "Menu" (English as key and default).
QString localized(const char* english);
// Seconds since 2001-01-01 UTC.
double secondsSince2001(std::chrono::system_clock::time_point time);

}  // namespace SessionArchiveActions
}  // namespace Ombry
