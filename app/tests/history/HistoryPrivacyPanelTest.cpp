// The History & Privacy panel under offscreen Qt on a real SQLite-backed feed: the exact texts
// and default buttons of each alert, clearing, the export chain through the review and the save
// panel to an owner-only file, the one-export-at-a-time rule and the error alerts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "OmbryLibrary/history/HistoryStoreError.h"
#include "app/history/HistoryPrivacyPanel.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuRegistrations.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "platform/crypto/SystemRandom.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using Texts = HistoryPrivacyPanel::Texts;
using Testing::spinUntil;

// Every clock in these tests returns this fixed instant, both the panel's and the feed's, so
// period cutoffs can be computed exactly. "Last day" starts at 800,000,000 - 86,400 = 799,913,600.
constexpr double now = 800'000'000;  // seconds since 2001
constexpr auto storageWait = std::chrono::seconds(60);

// A ranker that can hold the feed's queue, so an export stays in preparation.
struct GateRanker final : OmbryLibrary::HistoryRankerSink {
    // Guards both flags. They are set by the test's thread and read by whichever thread calls
    // record().
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool waiting = false;
    // Blocks its caller for as long as the gate is closed. The waiting flag copies closed under
    // the lock, so an entry that passes an open gate never counts as held. The wait releases the
    // mutex, which is what lets open() and holding() get in while an entry is stuck here.
    void record(const OmbryLibrary::HistoryEntry&) override {
        std::unique_lock lock(mutex);
        waiting = closed;
        changed.notify_all();
        changed.wait(lock, [this] { return !closed; });
        waiting = false;
    }
    // Batches and rebuilds pass straight through; only the recording of a single entry can be
    // held.
    void record(const std::vector<OmbryLibrary::HistoryEntry>&) override {}
    void rebuild(const std::vector<OmbryLibrary::HistoryEntry>&) override {}
    // No notification is needed here, because closing affects only the next record() and nobody
    // waits for the gate to close.
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
    }
    // Clearing the flag and notifying happen under the same lock, so a blocked record() cannot
    // miss the change. Opening a gate that is already open does no harm, and TearDown relies on
    // that.
    void open() {
        std::lock_guard lock(mutex);
        closed = false;
        changed.notify_all();
    }
    // True once an entry is really stuck in record(), not merely after close() was called.
    bool holding() {
        std::lock_guard lock(mutex);
        return waiting;
    }
};

// The visibility test matters: an alert that was closed but not yet deleted is still a top-level
// widget and must not count as shown.
std::vector<QMessageBox*> shownAlerts() {
    std::vector<QMessageBox*> alerts;
    for (auto* widget : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<QMessageBox*>(widget); alert && alert->isVisible())
            alerts.push_back(alert);
    return alerts;
}

// Waits for a visible alert with this object name and returns null when the limit passes. If
// several match, the last one in the widget list wins, so a test should dismiss one alert before
// it waits for another of the same name.
QMessageBox* alertNamed(const char* name,
                        std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    QMessageBox* found = nullptr;
    spinUntil(
        [&] {
            for (auto* alert : shownAlerts())
                if (alert->objectName() == name) found = alert;
            return found != nullptr;
        },
        limit);
    return found;
}

// Returns the titles in the order the message box reports them. Callers compare whole lists, so an
// extra, missing or reordered button fails the test.
QStringList buttonTitles(QMessageBox* alert) {
    QStringList titles;
    for (auto* button : alert->buttons()) titles << button->text();
    return titles;
}

// The alert must not be null, since it is dereferenced at once. A missing title is recorded as a
// failure, but the test carries on.
void click(QMessageBox* alert, const QString& title) {
    for (auto* button : alert->buttons()) {
        if (button->text() == title) {
            // click() runs the connected handlers before it returns, and they may open or close
            // alerts, so the loop ends here without touching the button list again.
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
}

// Lets queued follow-ups run; true when no alert is shown afterwards.
bool noAlertShown() {
    // Absence can only be checked over a stretch of time. An alert that appears later than 100 ms
    // goes unnoticed here.
    Testing::spinFor(std::chrono::milliseconds(100));
    return shownAlerts().empty();
}

// Makes a 32-byte (256-bit) key. The check on fill() is an EXPECT because a fatal ASSERT cannot be
// used in a function that returns a value.
OmbryCrypto::SymmetricKey randomKey() {
    std::vector<std::uint8_t> bytes(32);
    EXPECT_EQ(OmbryCrypto::SystemRandom::fill(bytes), 0);
    return OmbryCrypto::SymmetricKey(bytes);
}

class HistoryPrivacyPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        // Byte counts in the review text are formatted with the default locale. Fixing it to US
        // English gives "1,234" on any machine, whatever its own settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        char pattern[] = "/tmp/ombry-history-panel-XXXXXX";
        // mkdtemp overwrites the X characters in the array with a unique suffix and creates the
        // folder, so the pattern must be a writable array rather than a literal pointer.
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        storeURL = root / "data/history.sqlite";
        // The panel is built before any feed exists. Its services look up feed and retention at
        // each call, so a test must run openFeed() before it uses the panel, and may change
        // retention between two showings.
        panel = std::make_unique<HistoryPrivacyPanel>(
            HistoryPrivacyPanel::Services{[this]() -> OmbryLibrary::HistoryFeed& { return *feed; },
                                          [this] { return retention; }, [] { return now; }});
    }
    void TearDown() override {
        // The gate is opened first, because an export queued behind a held recording could not
        // finish otherwise, and the wait below would run out.
        ranker->open();
        spinUntil([this] { return !panel->isExporting() && shownAlerts().empty(); },
                  std::chrono::seconds(1));
        // Closes whatever a failed or aborted test left open, so that the next test does not find
        // its alerts.
        for (auto* alert : shownAlerts()) alert->close();
        // The feed may still be read by a task that has not reported back: keep it.
        keptFeeds().push_back(feed);
        // With an error code passed in, a failed removal is ignored instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // The static list shares ownership of each feed until the process ends, so a feed outlives the
    // fixture that made it.
    static std::vector<std::shared_ptr<OmbryLibrary::HistoryFeed>>& keptFeeds() {
        static std::vector<std::shared_ptr<OmbryLibrary::HistoryFeed>> feeds;
        return feeds;
    }

    // A feed on an encrypted SQLite file under the test's own key.
    void openFeed(bool encrypted = true) {
        // With encrypted true, the feed gets the fixture's key and uses the file at storeURL. With
        // false, no key is given and the resolution below says memory only, which the panel's
        // status text then reports.
        OmbryLibrary::HistoryFeed::Dependencies dependencies;
        dependencies.storeURL = storeURL;
        dependencies.settings = [] { return OmbryLibrary::HistoryFeedSettings{}; };
        dependencies.resolution = [] {
            namespace Policy = VarekSecurity::KeychainGroupPolicy;
            return Policy::Resolution(
                Policy::MemoryOnlyReason{Policy::MemoryOnlyCase::unconfigured, std::nullopt});
        };
        // The key is rebuilt from its bytes, so the fixture keeps its own. A test can therefore
        // write the store first and have the feed read it under the same key.
        if (encrypted) dependencies.fixtureKey.emplace(key.bytes());
        dependencies.home = root / "home";
        dependencies.now = [] { return now; };
        // Flags no command as secret, so the redaction seen in the export test does not come from
        // this hook.
        dependencies.isSecret = [](std::string_view) { return false; };
        dependencies.host = "testhost";
        dependencies.ranker = ranker;
        feed = OmbryLibrary::HistoryFeed::make(std::move(dependencies));
        // A fatal assertion in a helper leaves only the helper. The calling test would still
        // continue with a feed whose storage is not ready.
        ASSERT_TRUE(feed->waitForStorage(storageWait));
    }
    // The entry starts 60 seconds before the fixed clock, which puts it inside even the shortest
    // export period. Recording goes through the feed's queue, so tests call
    // waitForPendingRecords() before they count or export entries.
    void record(const std::string& command, std::int32_t exitCode = 0) {
        feed->record({command, "/home/me", now - 60, now - 59, exitCode}, "S1", std::nullopt);
    }

    fs::path root;
    fs::path storeURL;
    OmbryCrypto::SymmetricKey key = randomKey();
    // Empty means that no retention is set; the panel then shows 90 days.
    std::optional<std::int64_t> retention;
    std::shared_ptr<GateRanker> ranker = std::make_shared<GateRanker>();
    std::shared_ptr<OmbryLibrary::HistoryFeed> feed;
    // Declared last and so destroyed first, while the feed, retention and other members its
    // services refer to still exist.
    std::unique_ptr<HistoryPrivacyPanel> panel;
};

TEST_F(HistoryPrivacyPanelTest, mainAlertTextsAndRetention) {
    openFeed(false);
    const QString promises = QString::fromUtf8(
        "Shell history is imported on request. History search stays inside Ombry. A private "
        "session pauses Ombry\u2019s recording. Your shell manages its own history.");
    const QString status = QString::fromStdString(feed->statusMessage());
    EXPECT_EQ(status, "No keyring group is configured. History stays in memory.");
    struct Case {
        std::optional<std::int64_t> setting;
        const char* shown;
    };
    // An unset, zero, negative or too large value is shown as 90. 365 and 3650 are shown as they
    // are, while 4000 already falls back.
    for (const auto& test : {Case{std::nullopt, "90"}, Case{0, "90"}, Case{-4, "90"},
                             Case{4000, "90"}, Case{365, "365"}, Case{3650, "3650"}}) {
        retention = test.setting;
        panel->show();
        auto* alert = alertNamed("historyPrivacyMain");
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), "History & Privacy");
        EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(alert->informativeText(),
                  status + "\n\nHistory retention (" + test.shown + " d)\n\n" + promises);
        EXPECT_EQ(buttonTitles(alert),
                  (QStringList{"Close", QString::fromUtf8("Export Redacted History\u2026"),
                               QString::fromUtf8("Clear Ombry History\u2026")}));
        EXPECT_EQ(alert->defaultButton()->text(), "Close");
        click(alert, "Close");
        // Besides checking that Close leads nowhere, this makes sure the old alert is gone before
        // the next round looks up the same name.
        EXPECT_TRUE(noAlertShown());
    }
}

TEST_F(HistoryPrivacyPanelTest, theLibraryMenuItemOpensThePanel) {
    openFeed(false);
    auto& dispatcher = MenuDispatcher::shared();
    HistoryPrivacyPanel::Target target(*panel);
    // Declared after target, so the registration is destroyed before the object it refers to.
    MenuRegistrations registered(dispatcher);
    registered.add(HistoryPrivacyPanel::Target::name, target);
    std::shared_ptr<MenuItem> item;
    // The item is found by its target name rather than its title, so the title can be checked
    // separately. The loop keeps the last match.
    for (const auto& candidate : allItems(*MainMenu::make(false)))
        if (candidate->target == HistoryPrivacyPanel::Target::name) item = candidate;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, QString::fromUtf8("History & Privacy\u2026"));
    EXPECT_TRUE(dispatcher.hasHandler(*item));
    EXPECT_TRUE(dispatcher.send(*item, nullptr));
    auto* alert = alertNamed("historyPrivacyMain");
    ASSERT_TRUE(alert);
    click(alert, "Close");
}

TEST_F(HistoryPrivacyPanelTest, clearAsksFirstAndClearsStoreAndMemory) {
    openFeed();
    EXPECT_EQ(feed->statusMessage(), OmbryLibrary::HistoryFeed::Texts::isolated);
    record("make test");
    record("git push");
    feed->waitForPendingRecords();
    ASSERT_EQ(feed->recentEntries(10).size(), 2u);

    panel->show();
    // The main alert's button must lead to a second alert; nothing may be cleared at this point.
    click(alertNamed("historyPrivacyMain"), QString::fromUtf8("Clear Ombry History\u2026"));
    auto* confirm = alertNamed("historyPrivacyClear");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Clear Ombry history and predictions?");
    EXPECT_EQ(confirm->informativeText(),
              "This removes Ombry's stored and in-memory command history. Your shell history "
              "files, previous exports and saved command library are separate.");
    EXPECT_EQ(buttonTitles(confirm), (QStringList{"Cancel", "Clear History"}));
    EXPECT_EQ(confirm->defaultButton()->text(), "Cancel");
    click(confirm, "Cancel");
    EXPECT_TRUE(noAlertShown());
    EXPECT_EQ(feed->recentEntries(10).size(), 2u);

    // Starts directly at the confirmation, without the main alert. The two entries that survived
    // Cancel are what this second pass has to remove.
    panel->confirmClear();
    click(alertNamed("historyPrivacyClear"), "Clear History");
    // Polled rather than checked once, because the click may return before the feed has finished
    // clearing.
    EXPECT_TRUE(spinUntil([&] { return feed->recentEntries(10).empty(); }));
    EXPECT_TRUE(noAlertShown());  // success shows nothing
}

TEST_F(HistoryPrivacyPanelTest, exportIsReviewedInFullAndSavedOwnerOnly) {
    openFeed();
    // The token's value has to vanish from the export while its name stays, as the preview checks
    // below show.
    record("export API_TOKEN=abcdef123456 && deploy", 1);
    record("ls /srv/www");
    record("make test");
    feed->waitForPendingRecords();

    panel->show();
    click(alertNamed("historyPrivacyMain"), QString::fromUtf8("Export Redacted History\u2026"));
    auto* prepare = alertNamed("historyPrivacyPrepare");
    ASSERT_TRUE(prepare);
    EXPECT_EQ(prepare->text(), "Prepare a history export");
    EXPECT_EQ(prepare->informativeText(), Texts::prepareMessage);
    EXPECT_EQ(buttonTitles(prepare), (QStringList{"Preview Export", "Cancel"}));
    EXPECT_EQ(prepare->defaultButton()->text(), "Preview Export");
    auto* options = prepare->findChild<QWidget*>("historyExportOptions");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->size(), QSize(420, 160));
    auto* period = options->findChild<QComboBox*>("historyExportPeriod");
    ASSERT_TRUE(period);
    QStringList periods;
    for (int index = 0; index < period->count(); ++index) periods << period->itemText(index);
    EXPECT_EQ(periods,
              (QStringList{"Last day", "Last 7 days", "Last 30 days", "All retained history"}));
    EXPECT_EQ(period->currentText(), "Last 7 days");
    QStringList boxes;
    // Each box must start unticked, so metadata is left out by default. Only the host box is then
    // ticked, which lets one export show both an included and an omitted field.
    for (auto* box : options->findChildren<QCheckBox*>()) {
        boxes << box->text();
        EXPECT_FALSE(box->isChecked());
        if (box->text() == "Include host metadata") box->setChecked(true);
    }
    EXPECT_EQ(boxes, (QStringList{"Include working-directory metadata",
                                  "Include repository and branch metadata", "Include host metadata",
                                  "Include session identifiers"}));
    // Moves from the preselected "Last 7 days" to "Last day", which proves that the choice is used
    // and matches the 86,400-second cutoff below.
    period->setCurrentIndex(0);
    click(prepare, "Preview Export");
    // The flag must already be set when the click returns, with no waiting, since it is what
    // blocks a second export.
    EXPECT_TRUE(panel->isExporting());

    auto* review = alertNamed("historyPrivacyReview");
    ASSERT_TRUE(review);
    // Builds the expected file straight from the feed with the same cutoff and options. The four
    // flags follow the order of the check boxes, so only the third, host metadata, is on.
    const auto expected = feed->exportSnapshot(
        now - 86'400, OmbryLibrary::HistoryExport::Options{false, false, true, false});
    EXPECT_EQ(review->text(), "Commands to review (3)");
    EXPECT_EQ(review->informativeText(),
              "Review the full file (" + QLocale().toString(qlonglong(expected.data.size())) +
                  " bytes) for sensitive content. It is saved in plaintext, with access "
                  "restricted to its owner.");
    EXPECT_EQ(buttonTitles(review),
              (QStringList{QString::fromUtf8("Save Reviewed Export\u2026"), "Cancel"}));
    EXPECT_EQ(review->defaultButton()->text(), QString::fromUtf8("Save Reviewed Export\u2026"));
    auto* preview = review->findChild<QPlainTextEdit*>("historyExportPreview");
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isReadOnly());
    // The preview must equal the whole file, not an excerpt, because the user approves exactly
    // what gets saved.
    EXPECT_EQ(preview->toPlainText().toStdString(), expected.data);
    EXPECT_EQ(preview->accessibleName(), "Complete history export preview");
    EXPECT_TRUE(preview->toPlainText().contains("API_TOKEN=[REDACTED]"));
    EXPECT_FALSE(preview->toPlainText().contains("abcdef123456"));
    EXPECT_TRUE(preview->toPlainText().contains("\"host\":\"testhost\""));
    EXPECT_FALSE(preview->toPlainText().contains("\"cwd\""));
    Testing::keepPicture(review->grab().toImage(), "history-privacy-review");

    click(review, QString::fromUtf8("Save Reviewed Export\u2026"));
    QFileDialog* chooser = nullptr;
    // The save panel is found by its type and visibility, as it may appear only after the click
    // has returned.
    ASSERT_TRUE(spinUntil([&] {
        for (auto* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                chooser = dialog;
        return chooser != nullptr;
    }));
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(chooser->selectedFiles().value(0).section('/', -1), "Ombry-redacted-history.json");
    EXPECT_EQ(chooser->mimeTypeFilters(), QStringList{"application/json"});
    const fs::path destination = root / "Ombry-redacted-history.json";
    chooser->selectFile(QString::fromStdString(destination.string()));
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(chooser)->accept();
    // The file may be read only after the export has ended; before that it could be absent or
    // incomplete.
    ASSERT_TRUE(spinUntil([this] { return !panel->isExporting(); }));
    EXPECT_TRUE(noAlertShown());  // success shows nothing
    std::ifstream in(destination, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved, expected.data);
    struct stat info {};
    ASSERT_EQ(::stat(destination.c_str(), &info), 0);
    // The mask drops the file type but keeps the permission, set-id and sticky bits, so the mode
    // must be exactly read and write for the owner.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(HistoryPrivacyPanelTest, oneExportAtATimeAndCancelAllowsTheNext) {
    openFeed();
    record("ls");
    // "ls" is let through while the gate is still open, so "held" is the entry that gets caught.
    feed->waitForPendingRecords();
    // The feed's queue is held by a recording, so the export waits in preparation.
    ranker->close();
    record("held");
    // The export must not start until the recording is really blocked, or it could finish before
    // the second attempt is made.
    ASSERT_TRUE(spinUntil([&] { return ranker->holding(); }));

    panel->prepareExport();
    click(alertNamed("historyPrivacyPrepare"), "Preview Export");
    ASSERT_TRUE(panel->isExporting());
    // While one export runs, a direct request and the main alert's button must both be ignored
    // silently, without even showing the options.
    panel->prepareExport();
    EXPECT_TRUE(noAlertShown());
    panel->show();
    click(alertNamed("historyPrivacyMain"), QString::fromUtf8("Export Redacted History\u2026"));
    EXPECT_TRUE(noAlertShown());

    ranker->open();
    auto* review = alertNamed("historyPrivacyReview");
    ASSERT_TRUE(review);
    // Counts "ls" and "held": the export queued behind the held recording and so includes it.
    EXPECT_EQ(review->text(), "Commands to review (2)");
    click(review, "Cancel");
    EXPECT_TRUE(spinUntil([this] { return !panel->isExporting(); }));
    // A new export may start at once; cancelling its options never sets the flag.
    panel->prepareExport();
    auto* prepare = alertNamed("historyPrivacyPrepare");
    ASSERT_TRUE(prepare);
    click(prepare, "Cancel");
    EXPECT_FALSE(panel->isExporting());
    EXPECT_TRUE(noAlertShown());
    EXPECT_FALSE(fs::exists(root / "Ombry-redacted-history.json"));
}

TEST_F(HistoryPrivacyPanelTest, moreThanFiftyThousandCommandsEndInTheErrorAlert) {
    {
        // Writes the store directly, under the key the feed will use. The inner scope destroys
        // this store before openFeed() opens the same file.
        OmbryLibrary::HistoryStore store(
            storeURL, OmbryLibrary::HistoryCipher{OmbryCrypto::SymmetricKey(key.bytes())},
            [](std::string_view) { return false; });
        // One entry more than the 50,000 an export accepts.
        std::vector<OmbryLibrary::HistoryEntry> entries(50'001);
        for (std::size_t index = 0; index < entries.size(); ++index) {
            entries[index].command = "echo " + std::to_string(index);
            // Entries are 10 ms apart. The last, index 50,000, starts at now - 1000 + 500 = now -
            // 500, so all times differ and lie in the past.
            entries[index].startedAt = now - 1000 + static_cast<double>(index) / 100;
        }
        ASSERT_EQ(store.append(entries), 50'001u);
    }
    openFeed();
    panel->exportHistory(std::nullopt, {});
    // Reading the 50,001 entries back takes longer than the other alerts' wait under the
    // sanitizers on a busy machine.
    auto* error = alertNamed("historyPrivacyError", std::chrono::seconds(90));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->icon(), QMessageBox::Warning);
    EXPECT_EQ(error->text(), QString::fromUtf8("Couldn\u2019t export Ombry history"));
    EXPECT_EQ(error->informativeText(),
              "This range contains more than 50,000 commands. Choose a shorter period.");
    EXPECT_EQ(buttonTitles(error), QStringList{"Close"});
    // The flag is already cleared while the error alert is still open, so a failure does not block
    // the next export.
    EXPECT_FALSE(panel->isExporting());
    click(error, "Close");
}

TEST_F(HistoryPrivacyPanelTest, anUnopenedEncryptedHistoryNeedsItsKey) {
    fs::create_directories(storeURL.parent_path());
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before the feed looks at it. The parent folder has to be made first, because opening a
    // stream creates no folders.
    std::ofstream(storeURL) << "not opened";
    // Opened without a key although a history file exists. The export must then report the missing
    // key instead of offering an empty history.
    openFeed(false);
    panel->exportHistory(std::nullopt, {});
    // Reading the 50,001 entries back takes longer than the other alerts' wait under the
    // sanitizers on a busy machine.
    auto* error = alertNamed("historyPrivacyError", std::chrono::seconds(90));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->informativeText(), "The history encryption key is unavailable.");
    EXPECT_FALSE(panel->isExporting());
    click(error, "Close");
}

TEST_F(HistoryPrivacyPanelTest, aSaveThatFailsShowsTheWritersOwnText) {
    openFeed();
    record("ls");
    feed->waitForPendingRecords();
    panel->exportHistory(std::nullopt, {});
    click(alertNamed("historyPrivacyReview"), QString::fromUtf8("Save Reviewed Export\u2026"));
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return chooser != nullptr;
    }));
    // Nothing can be made inside a regular file: the private folder cannot be created. (Not
    // /proc: the chooser would read its files' types, and reading /proc/kmsg never ends.)
    QTemporaryDir folder;
    const QString blocker = folder.filePath("not-a-folder");
    // Opening for writing creates the empty file, and the temporary QFile closes it again at once.
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    const QString target = blocker + "/ombry-history-export.json";
    chooser->selectFile(target);
    // done() ends the dialog with an accepted result directly, skipping the handling of the chosen
    // name in accept(). The impossible path thus reaches the writer, whose error is under test.
    static_cast<QDialog*>(chooser)->done(QDialog::Accepted);
    auto* error = alertNamed("historyPrivacyError");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QString::fromUtf8("Couldn\u2019t export Ombry history"));
    // Only the beginning is compared, so the test does not depend on one particular errno value.
    EXPECT_TRUE(error->informativeText().startsWith("File operation failed (errno "))
        << error->informativeText().toStdString();
    EXPECT_FALSE(panel->isExporting());
    EXPECT_FALSE(fs::exists(target.toStdString()));
    click(error, "Close");
}

TEST_F(HistoryPrivacyPanelTest, errorMessages) {
    using OmbryLibrary::HistoryStoreError;
    namespace Export = OmbryLibrary::HistoryExport;
    // The auto parameter keeps the concrete error type, so make_exception_ptr stores the whole
    // object and errorMessage() can tell the types apart when it rethrows.
    const auto message = [](auto error) {
        return HistoryPrivacyPanel::errorMessage(std::make_exception_ptr(error)).toStdString();
    };
    EXPECT_EQ(message(Export::Failure(Export::FailureCase::tooLarge)),
              "This export is too large. Choose a shorter period or include fewer details.");
    EXPECT_EQ(message(Export::Failure(Export::FailureCase::invalidEntry)),
              "A history entry could not be exported safely.");
    EXPECT_EQ(message(HistoryStoreError::unsupportedVersion(7)),
              "This history requires a newer version of Ombry.");
    // Store errors of this kind and plain runtime errors keep their own what() text, unlike the
    // cases above, which get a fixed sentence.
    EXPECT_EQ(message(HistoryStoreError::sql("The disk is full.")),
              HistoryStoreError::sql("The disk is full.").what());
    EXPECT_EQ(message(std::runtime_error("The file changed outside Ombry.")),
              "The file changed outside Ombry.");
}

}  // namespace
}  // namespace Ombry
