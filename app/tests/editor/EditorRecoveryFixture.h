// Editor windows whose recovery runs on a manual clock and a service of the fixture's own over
// a drafts folder of the test's own, keyed on the private test keyring; every recovery question
// is answered by script.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <deque>
#include <filesystem>

#include "OmbryLibrary/tests/support/CommandOutput.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/editor/EditorRecoveryDialogs.h"
#include "app/editor/EditorRecoveryService.h"
#include "app/editor/EditorWindows.h"
#include "app/editor/TextEditorWindow.h"
#include "app/tests/editor/ScriptedEditorDialogs.h"
#include "app/tests/support/QtApp.h"
#include "platform/keychain/testing/TestKeyring.h"

namespace Ombry::Testing {

struct ScriptedRecoveryDialogs final : EditorRecoveryDialogs {
    bool enable = true;
    bool retainOnClose = false;
    bool retainOnQuit = false;
    bool separately = true;
    bool discardAnswer = true;
    std::optional<QString> recoveredFile;
    BrowserAnswer browserAnswer;
    std::vector<QString> failures;
    std::vector<QString> notices;
    std::vector<QStringList> browsed;
    std::vector<std::size_t> unreadable;
    std::vector<QString> proposedNames;
    int cleanupQuestions = 0;
    int separateQuestions = 0;

    bool confirmRecovery() override { return enable; }
    bool closeRetainingCopy(QWidget*, const QString&) override {
        ++cleanupQuestions;
        return retainOnClose;
    }
    bool quitRetainingCopies() override {
        ++cleanupQuestions;
        return retainOnQuit;
    }
    void failure(QWidget*, const QString& reason) override { failures.push_back(reason); }
    void notice(const QString& message, const QString&) override { notices.push_back(message); }
    BrowserAnswer browse(const QStringList& titles, std::size_t unreadableFiles) override {
        browsed.push_back(titles);
        unreadable.push_back(unreadableFiles);
        return browserAnswer;
    }
    bool confirmDiscard(const QString&) override { return discardAnswer; }
    bool recoverSeparately() override {
        ++separateQuestions;
        return separately;
    }
    std::optional<QString> chooseRecoveredFile(const QString&, const QString& name) override {
        proposedNames.push_back(name);
        return recoveredFile;
    }
};

class EditorRecoveryFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        qtApp();
        OmbryKeychain::Testing::TestKeyring::shared();
        makeEditors(&clock);
        drafts = temporary.path / "data" / "Editor Recovery";
        EditorRecoveryService::OpeningInputs inputs;
        inputs.folder = drafts;
        inputs.accessGroup = "V4R3KLAB01.com.vareklab.ombry";
        inputs.bundleIdentifier = "test.recovery.window." + std::to_string(::getpid());
        recovery = std::make_unique<EditorRecoveryService>(
            [inputs] { return EditorRecoveryService::open(inputs); },
            [this](const VarekAICore::UUID&) { ++mutations; });
    }
    void TearDown() override {
        editors->closeAllForTermination();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Work still on the recovery queue ends before the service goes.
        spinUntil([this] { return recovery->pendingOperations() == 0; });
        recovery.reset();
    }

    // The windows' registry, its recovery questions answered by a fresh script; its windows'
    // schedulers wait on the clock (null: their recovery service's own).
    void makeEditors(EditorRecoveryClock* schedulerClock) {
        auto scripted = std::make_unique<ScriptedRecoveryDialogs>();
        dialogs = scripted.get();
        auto saves = std::make_unique<ScriptedEditorDialogs>();
        editorDialogs = saves.get();
        editors = std::make_unique<EditorWindows>(std::move(saves), std::move(scripted),
                                                  schedulerClock);
    }

    // Moves the manual clock in small steps, letting the event loop run, until the condition
    // holds; false after a deadline of real time.
    bool advanceUntil(const std::function<bool()>& condition,
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return condition();
            clock.advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    void advance(std::chrono::milliseconds span) {
        for (auto passed = std::chrono::milliseconds(0); passed < span;
             passed += std::chrono::milliseconds(10)) {
            clock.advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    // The store's drafts, read straight from the folder under the same key.
    OmbryLibrary::EditorDraftStore::Inventory storedDrafts() {
        std::optional<OmbryLibrary::EditorDraftStore::Inventory> inventory;
        recovery->inventory([&](OmbryLibrary::EditorDraftStore::Inventory value,
                                EditorRecoveryService::Outcome) { inventory = std::move(value); });
        EXPECT_TRUE(spinUntil([&] { return inventory.has_value(); }));
        return inventory.value_or(OmbryLibrary::EditorDraftStore::Inventory{});
    }

    // What the windows the test opens are handed: the fixture's recovery.
    EditorWindowServices windowServices() const { return {nullptr, recovery.get()}; }
    TextEditorWindow* openWindow(const std::filesystem::path& path) {
        EditRequest request;
        request.path = path.string();
        editors->open(
            request, [](EditResponse::Result, std::optional<std::string>) {}, windowServices());
        return editors->find(QString::fromStdString(path.string()));
    }
    // One recovery browser run over the fixture's recovery, to its end.
    void browse() {
        editors->showRecoveryBrowser(windowServices());
        ASSERT_TRUE(spinUntil([this] { return !editors->recoveryBrowserRunning(); }));
    }

    std::filesystem::path writeFile(const std::string& name, const std::string& text) {
        const auto path = temporary.path / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    OmbryLibrary::Testing::TemporaryFolder temporary;
    ManualRecoveryClock clock;
    std::unique_ptr<EditorRecoveryService> recovery;
    ScriptedRecoveryDialogs* dialogs = nullptr;
    ScriptedEditorDialogs* editorDialogs = nullptr;
    // Before the clock and the service go: their windows are closed by then.
    std::unique_ptr<EditorWindows> editors;
    std::filesystem::path drafts;
    int mutations = 0;
};

}  // namespace Ombry::Testing
