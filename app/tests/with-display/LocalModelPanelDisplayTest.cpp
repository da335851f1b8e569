// The local model panel under a real X server in every state, over a controller whose
// installation the test drives: the texts and buttons of each state, the actions of the
// buttons, and a picture of each state for a person to look at. Then the panel over the real
// installation when no model can be downloaded: no download offered, the way to a model file of
// one's own, the file chooser writing the settings file, and a damaged or missing file's reason.
// Last the panel over the real installer and HTTPS fetcher, its model served by a loopback
// server: downloaded, cancelled and removed through the panel's buttons.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/LocalModelFileSetting.h"
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"
#include "OmbryLibrary/safety/NetworkLedger.h"
#include "OmbryLibrary/tests/support/LoopbackHTTPS.h"
#include "OmbryLibrary/tests/support/LoopbackModelHub.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/ai/LocalModelPanel.h"
#include "app/settings/SharedLocalModel.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/SettingsFolder.h"
#include "common/Locked.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/async/OneShot.h"

namespace Ombry {
namespace {

using namespace std::chrono_literals;
using Case = OmbryLibrary::LocalModelController::State::Case;
using Testing::spinUntil;

// The controller's post, as the application's: to the main thread's event loop.
void postToApplication(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

struct PanelInstallation final : OmbryLibrary::LocalModelController::Installation {
    bool installed = false;
    bool removalFails = false;
    OmbryCommon::Locked<std::function<void(const OmbryLibrary::LocalModelInstaller::Progress&)>>
        progress;
    std::shared_ptr<OmbryAsync::OneShot<bool>> outcome = OmbryAsync::OneShot<bool>::make();

    bool isInstalled() const override { return installed; }
    OmbryAsync::Awaitable<void> install(
        std::function<void(const OmbryLibrary::LocalModelInstaller::Progress&)> report) override {
        progress.withLock([&](auto& p) { p = report; });
        auto waiting = outcome->value(OmbryAsync::Notification::OnCancel::stopWaiting);
        if (co_await std::move(waiting)) installed = true;
    }
    void remove() const override {
        if (removalFails) throw std::runtime_error("busy");
    }
    std::shared_ptr<VarekAICore::AITextModel> makeModel() const override { return nullptr; }
    std::optional<std::string> runtimeProblem() const override {
        return runtime.withLock([](const auto& problem) { return problem; });
    }
    mutable OmbryCommon::Locked<std::optional<std::string>> runtime;
    void report(std::int64_t received, std::int64_t total) {
        progress.withLock([&](auto& p) {
            if (p) p({received, total, "model.gguf"});
        });
    }
    bool started() {
        return progress.withLock([](auto& p) { return bool(p); });
    }
};

class LocalModelPanelDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        controller = OmbryLibrary::LocalModelController::make(
            installation, {[this] { return setting; }, [this](bool on) { setting = on; }},
            postToApplication);
        panel = std::make_unique<LocalModelPanel>(
            controller, [this](const std::string& path) { writtenFiles.push_back(path); });
        panel->showPanel();
        ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    }

    // The status, the primary title and the secondary title (empty when hidden), after a redraw.
    void expectShown(const QString& status, const QString& primary, const QString& secondary,
                     const char* picture) {
        ASSERT_TRUE(spinUntil([&] { return panel->status()->text() == status; }))
            << panel->status()->text().toStdString();
        EXPECT_EQ(panel->primary()->text(), primary);
        EXPECT_EQ(panel->secondary()->isVisible() ? panel->secondary()->text() : QString(),
                  secondary);
        Testing::spinFor(50ms);
        Testing::keepPicture(Testing::onScreen(panel.get()), picture);
    }

    bool setting = false;
    std::vector<std::string> writtenFiles;
    std::shared_ptr<PanelInstallation> installation = std::make_shared<PanelInstallation>();
    std::shared_ptr<OmbryLibrary::LocalModelController> controller;
    std::unique_ptr<LocalModelPanel> panel;
};

// A generation started off the main thread (as the assistant's tasks start them) finds the
// model turned on and installed meanwhile: the panel is redrawn for it on the main thread, once
// that thread runs its events, never from the generating thread.
TEST_F(LocalModelPanelDisplayTest, AGenerationOffTheMainThreadRedrawsThePanelOnTheMainThread) {
    expectShown("Off.", "Turn On and Download", "Close", "local-model-off");
    setting = true;
    installation->installed = true;
    std::thread generating([this] {
        OmbryAsync::ManualRunLoop loop;
        EXPECT_FALSE(loop.runAndWait(controller->generate("ombry.summarize", "i", "p", 16)));
    });
    generating.join();
    EXPECT_EQ(panel->status()->text().toStdString(), "Off.");
    expectShown("On and ready.", "Turn Off", "Remove Model", "local-model-ready-after-generation");
}

TEST_F(LocalModelPanelDisplayTest, EveryStateWithItsTextsAndButtons) {
    EXPECT_EQ(panel->size(), QSize(460, 210));
    EXPECT_EQ(panel->windowTitle(), "Local Prediction Model");
    expectShown("Off.", "Turn On and Download", "Close", "local-model-off");

    panel->primary()->click();  // turn on and download
    ASSERT_TRUE(spinUntil([&] { return installation->started(); }));
    installation->report(300, 1000);
    expectShown("Downloading… 30 %", "Cancel Download", "", "local-model-downloading");
    EXPECT_TRUE(panel->bar()->isVisible());
    EXPECT_EQ(panel->bar()->value(), 300);
    installation->report(1000, 1000);
    expectShown("Verifying checksums…", "Cancel Download", "", "local-model-verifying");
    EXPECT_EQ(panel->bar()->value(), panel->bar()->maximum());

    panel->primary()->click();  // cancel
    expectShown("On, but the model is not downloaded.", "Download", "Turn Off",
                "local-model-not-installed");

    installation->outcome = OmbryAsync::OneShot<bool>::make();
    panel->primary()->click();  // download
    ASSERT_TRUE(spinUntil([&] { return controller->isDownloading(); }));
    installation->outcome->fail(std::make_exception_ptr(OmbryLibrary::LocalModelError::unpinned()));
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Case::failed; }));
    const QString unpinned =
        QString::fromStdString(OmbryLibrary::LocalModelError::unpinned().errorDescription()) +
        " Set prediction.local_model_file in ombry.toml to a GGUF file.";
    expectShown(unpinned, "Try Again", "Turn Off", "local-model-failed");

    installation->outcome = OmbryAsync::OneShot<bool>::make();
    panel->primary()->click();  // try again
    installation->outcome->resolve(true);
    expectShown("On and ready.", "Turn Off", "Remove Model", "local-model-ready");

    // Installed, but the runtime that loads it still builds: its sentence, until it is there.
    const std::string notBuilt = "The local model runtime is not built yet.";
    installation->runtime.withLock([&](auto& problem) { problem = notBuilt; });
    panel->update();
    expectShown(QString::fromStdString("On, but not ready: " + notBuilt), "Turn Off",
                "Remove Model", "local-model-runtime-not-built");
    installation->runtime.withLock([](auto& problem) { problem.reset(); });
    panel->update();
    expectShown("On and ready.", "Turn Off", "Remove Model", "local-model-ready");

    panel->primary()->click();  // turn off, model still on disk
    // Installed: turning it on again downloads nothing, and the button says so.
    expectShown("Off.", "Turn On", "Remove Model", "local-model-off-installed");

    installation->removalFails = true;
    panel->secondary()->click();  // remove, which fails and stays visible
    expectShown("The model folder could not be removed.", "Try Again", "Turn Off",
                "local-model-removal-failed");
    controller->refreshState();
    EXPECT_EQ(panel->status()->text(), "The model folder could not be removed.");
}

// The panel over the application's kind of installation with a model that is not pinned (no
// size, no digest), the settings in a private ombry.toml.
class LocalModelPanelWithoutDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        settings.write("# mine\n");
        configuration = settings.configuration();
        configuration->start();
        OmbryLibrary::LocalModelSpec unpinned{
            "Qwen/Qwen3-0.6B-GGUF", "0123456789abcdef0123456789abcdef01234567",
            {{"Qwen3-0.6B-Q8_0.gguf", std::nullopt, std::nullopt}}};
        ASSERT_FALSE(unpinned.isPinned());
        OmbryLibrary::LocalModelInstaller installer(
            unpinned, std::filesystem::path(models.path().toStdString()) / "Models", nullptr);
        auto installation = std::make_shared<OmbryLibrary::LocalModelInstallation>(
            std::move(installer), [this] { return OmbryLibrary::ownModelFile(configuration->values()); });
        controller = OmbryLibrary::LocalModelController::make(
            installation, {[this] { return setting; }, [this](bool on) { setting = on; }},
            postToApplication);
        panel = std::make_unique<LocalModelPanel>(controller, localModelFileWriter(*configuration));
        panel->showPanel();
        ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    }

    // Every button title on the panel that is shown, sorted.
    QStringList shownButtons() const {
        QStringList titles;
        for (auto* button : panel->findChildren<QPushButton*>())
            if (button->isVisible()) titles << button->text();
        titles.sort();
        return titles;
    }
    // Picks the file in the panel's own chooser, as a person would.
    void choose(const std::string& path) {
        panel->chooser()->click();
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            dialog = panel->findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        }));
        dialog->selectFile(QString::fromStdString(path));
        // The chooser's Open button.
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "accept"));
        ASSERT_TRUE(spinUntil([&] { return !panel->findChild<QFileDialog*>(); }));
    }
    void picture(const char* name) {
        Testing::spinFor(50ms);
        Testing::keepPicture(Testing::onScreen(panel.get()), name);
    }
    std::string settingLine(const std::string& path) const {
        return "local_model_file = \"" + path + "\"";
    }

    Testing::SettingsFolder settings;
    std::unique_ptr<AppConfiguration> configuration;
    QTemporaryDir models;
    bool setting = false;
    std::shared_ptr<OmbryLibrary::LocalModelController> controller;
    std::unique_ptr<LocalModelPanel> panel;
};

TEST_F(LocalModelPanelWithoutDownload, OffersNoDownloadAndChoosesAFileOfOnesOwn) {
    const QString about = panel->about()->text();
    EXPECT_EQ(about.indexOf("download about"), -1) << about.toStdString();
    EXPECT_EQ(about.indexOf("huggingface.co"), -1) << about.toStdString();
    EXPECT_EQ(about.indexOf("Apple"), -1) << about.toStdString();
    // What the model does here, without the inline suggestions drawn only under the QA profile.
    EXPECT_TRUE(about.startsWith("Explains errors, summarizes output and helps fix failed commands. "))
        << about.toStdString();
    EXPECT_EQ(about.indexOf("rest of a command"), -1) << about.toStdString();
    EXPECT_NE(about.indexOf("GGUF model file of your own"), -1) << about.toStdString();
    EXPECT_EQ(panel->status()->text(),
              "Off. Set prediction.local_model_file in ombry.toml to a GGUF file, or choose one.");
    EXPECT_EQ(shownButtons(), (QStringList{"Choose Model File…", "Close", "Turn On"}));
    EXPECT_FALSE(panel->primary()->isEnabled());
    picture("local-model-no-download");

    // A damaged file is written, not used: the runtime's reason is shown, the model stays off.
    const auto folder = std::filesystem::path(models.path().toStdString());
    const auto damaged = (folder / "damaged.gguf").string();
    std::ofstream(damaged) << "GGUF but nothing after the magic, padded to the check's minimum "
                           << std::string(4096, 'x');
    choose(damaged);
    EXPECT_NE(settings.contents().find(settingLine(damaged)), std::string::npos)
        << settings.contents();
    EXPECT_EQ(panel->status()->text().toStdString().rfind(
                  "Off. " + damaged + ": The model file is damaged or is not a GGUF model.", 0),
              0u)
        << panel->status()->text().toStdString();
    EXPECT_FALSE(setting);
    EXPECT_FALSE(panel->primary()->isEnabled());
    picture("local-model-damaged-file");

    // A file that is not there (named in the settings file by hand) says so.
    const auto missing = (folder / "gone.gguf").string();
    localModelFileWriter(*configuration)(missing);
    panel->showPanel();
    EXPECT_EQ(panel->status()->text().toStdString(),
              "Off. " + missing + ": " + OmbryLibrary::LocalModelInstallation::missingFile);

    // The tests' tiny model is a usable file: chosen, it is written and turns the model on,
    // and nothing downloaded means nothing to remove.
    choose(OMBRY_TINY_MODEL);
    EXPECT_NE(settings.contents().find(settingLine(OMBRY_TINY_MODEL)), std::string::npos)
        << settings.contents();
    EXPECT_EQ(settings.contents().rfind("# mine\n", 0), 0u);
    EXPECT_TRUE(setting);
    EXPECT_EQ(controller->state().kind, Case::ready);
    EXPECT_EQ(panel->status()->text(), "On and ready.");
    EXPECT_EQ(shownButtons(), (QStringList{"Choose Model File…", "Close", "Turn Off"}));
    // The description names the file in use and its size, and promises no download.
    const QString ownAbout = panel->about()->text();
    EXPECT_NE(ownAbout.indexOf(QString::fromStdString(OMBRY_TINY_MODEL) + " (" +
                               QLocale().formattedDataSize(
                                   std::int64_t(std::filesystem::file_size(OMBRY_TINY_MODEL)), 1,
                                   QLocale::DataSizeSIFormat) +
                               ")"),
              -1)
        << ownAbout.toStdString();
    EXPECT_EQ(ownAbout.indexOf("download"), -1) << ownAbout.toStdString();
    picture("local-model-own-file-ready");
    panel->secondary()->click();  // close
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(std::filesystem::exists(OMBRY_TINY_MODEL));
    EXPECT_EQ(controller->state().kind, Case::ready);

    // Turned off with the file still named: "Turn On" needs no download.
    panel->showPanel();
    panel->primary()->click();
    EXPECT_EQ(panel->status()->text().toStdString(), "Off.");
    EXPECT_TRUE(panel->primary()->isEnabled());
    EXPECT_EQ(shownButtons(), (QStringList{"Choose Model File…", "Close", "Turn On"}));
    panel->primary()->click();
    EXPECT_EQ(panel->status()->text(), "On and ready.");
    for (const auto& title : shownButtons()) EXPECT_EQ(title.indexOf("Download"), -1);
}

// The panel over the real installation, installer and HTTPS fetcher; the pinned model of the
// test is the runtime's tiny model, served by a loopback HTTPS server.
class LocalModelPanelDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        std::filesystem::create_directories(served);
        std::filesystem::copy_file(OMBRY_TINY_MODEL, served / "tiny.gguf");
        const OmbryLibrary::LocalModelSpec::File file{
            "tiny.gguf", std::int64_t(std::filesystem::file_size(served / "tiny.gguf")),
            OmbryLibrary::LocalModelSpec::File::Digest::sha256(
                OmbryLibrary::Testing::sha256sumOf(served / "tiny.gguf"))};
        const OmbryLibrary::LocalModelSpec spec{"test-owner/tiny-model", std::string(40, 'c'),
                                                {file}};
        url = spec.url(file);
        size = *file.size;
        OmbryLibrary::LocalModelInstaller installer(spec, folder.path / "Models", fetcher);
        modelFolder = installer.modelDirectory();
        stagingFolder = installer.stagingDirectory();
        auto installation = std::make_shared<OmbryLibrary::LocalModelInstallation>(
            std::move(installer), [] { return std::optional<std::filesystem::path>(); });
        controller = OmbryLibrary::LocalModelController::make(
            installation, {[this] { return setting; }, [this](bool on) { setting = on; }},
            postToApplication);
        panel = std::make_unique<LocalModelPanel>(controller, [](const std::string&) {});
        panel->showPanel();
        ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    }
    void TearDown() override {
        // A download still running ends before the server and the fetcher go.
        controller->cancelDownload();
        spinUntil([&] { return !controller->isDownloading(); }, 30s);
    }
    void serve(const std::string& path) { fetcher->table = {{url, server.url(path)}}; }
    bool statusIs(const QString& text) {
        return spinUntil([&] { return panel->status()->text() == text; }, 60s);
    }
    void picture(const char* name) {
        Testing::spinFor(50ms);
        Testing::keepPicture(Testing::onScreen(panel.get()), name);
    }

    OmbryLibrary::Testing::TemporaryFolder folder{"panel-download"};
    std::filesystem::path served = folder.path / "served";
    OmbryLibrary::Testing::LoopbackHTTPS server{folder.path, served};
    OmbryLibrary::NetworkLedger ledger{50};
    OmbryLibrary::URLSessionModelFetcher real{ledger, [this] {
                                                  OmbryLibrary::URLSessionModelFetcher::Options o;
                                                  o.certificateAuthorities = server.certificate;
                                                  return o;
                                              }()};
    std::shared_ptr<OmbryLibrary::Testing::AddressTableFetcher> fetcher =
        std::make_shared<OmbryLibrary::Testing::AddressTableFetcher>(real);
    std::string url;
    std::int64_t size = 0;
    std::filesystem::path modelFolder;
    std::filesystem::path stagingFolder;
    bool setting = false;
    std::shared_ptr<OmbryLibrary::LocalModelController> controller;
    std::unique_ptr<LocalModelPanel> panel;
};

TEST_F(LocalModelPanelDownload, DownloadCancelTryAgainAndRemoveThroughTheButtons) {
    // The description names the pinned model and its download size, and promises no inline
    // suggestions (they are drawn only under the isolated QA profile).
    const QString about = panel->about()->text();
    EXPECT_NE(about.indexOf("Qwen2.5 0.5B"), -1) << about.toStdString();
    EXPECT_EQ(about.indexOf("rest of a command"), -1) << about.toStdString();
    EXPECT_NE(about.indexOf("Explains errors, summarizes output and helps fix failed commands."),
              -1)
        << about.toStdString();
    EXPECT_NE(about.indexOf(QLocale().formattedDataSize(
                  OmbryLibrary::LocalModelSpec::pinned().totalBytes(), 1,
                  QLocale::DataSizeSIFormat)),
              -1)
        << about.toStdString();
    ASSERT_TRUE(statusIs("Off."));
    picture("local-model-download-off");

    // The server announces the whole file, sends ten bytes and stalls: cancel from the panel.
    serve("/stall/" + std::to_string(size));
    ASSERT_EQ(panel->primary()->text(), "Turn On and Download");
    panel->primary()->click();
    ASSERT_TRUE(statusIs("Downloading… 0 %"));
    EXPECT_TRUE(panel->bar()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(stagingFolder); }));
    picture("local-model-download-stalled");
    ASSERT_EQ(panel->primary()->text(), "Cancel Download");
    panel->primary()->click();
    ASSERT_TRUE(statusIs("On, but the model is not downloaded."));
    EXPECT_FALSE(std::filesystem::exists(stagingFolder));
    EXPECT_FALSE(std::filesystem::exists(modelFolder));
    picture("local-model-download-cancelled");

    // The server cuts the file off half way: the cause, Try Again, and nothing at all left in
    // the models folder (the lock file included).
    serve("/cutfile/" + std::to_string(size / 2) + "/tiny.gguf");
    ASSERT_EQ(panel->primary()->text(), "Download");
    panel->primary()->click();
    ASSERT_TRUE(statusIs(
        "The connection to the model server closed before the file was complete. Nothing was "
        "installed."))
        << panel->status()->text().toStdString();
    EXPECT_EQ(panel->primary()->text(), "Try Again");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path / "Models"));
    picture("local-model-download-cut");

    // No server at the address: a connection that cannot be made says so.
    fetcher->table.clear();
    panel->primary()->click();
    ASSERT_TRUE(statusIs(
        "Could not connect to the model server (no network connection, or the server refused "
        "it). Nothing was installed."))
        << panel->status()->text().toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(folder.path / "Models"));
    picture("local-model-download-no-server");

    // A file that is not there: the server's answer, nothing installed.
    serve("/file/missing.gguf");
    ASSERT_EQ(panel->primary()->text(), "Try Again");
    panel->primary()->click();
    ASSERT_TRUE(statusIs(QString::fromStdString(
        OmbryLibrary::LocalModelError::http(404).errorDescription())));
    EXPECT_FALSE(std::filesystem::exists(stagingFolder));
    picture("local-model-download-404");

    // Try Again with the file served: downloaded, verified and ready.
    serve("/file/tiny.gguf");
    ASSERT_EQ(panel->primary()->text(), "Try Again");
    panel->primary()->click();
    ASSERT_TRUE(statusIs("On and ready.")) << panel->status()->text().toStdString();
    EXPECT_TRUE(std::filesystem::exists(modelFolder / "tiny.gguf"));
    EXPECT_FALSE(std::filesystem::exists(stagingFolder));
    EXPECT_EQ(panel->secondary()->text(), "Remove Model");
    // Downloaded: turning it on again downloads nothing, and the description no longer says so.
    EXPECT_EQ(panel->about()->text().indexOf("Turning it on downloads"), -1)
        << panel->about()->text().toStdString();
    picture("local-model-download-ready");
    const auto entries = ledger.snapshot();
    ASSERT_EQ(entries.size(), 5u);
    using Outcome = OmbryLibrary::NetworkLedger::Entry::Outcome;
    EXPECT_EQ(entries[0].outcome, Outcome::cancelled);
    EXPECT_EQ(entries[1].outcome, Outcome::failed);
    EXPECT_EQ(entries[2].outcome, Outcome::failed);
    EXPECT_EQ(entries[3].outcome, Outcome::failed);
    EXPECT_EQ(entries[4].outcome, Outcome::ok);
    EXPECT_EQ(entries[4].bytes, size);
    EXPECT_EQ(entries[4].module, "Model download");

    panel->secondary()->click();  // remove
    ASSERT_TRUE(statusIs("Off."));
    EXPECT_FALSE(std::filesystem::exists(modelFolder));
    EXPECT_FALSE(setting);
}

}  // namespace
}  // namespace Ombry
