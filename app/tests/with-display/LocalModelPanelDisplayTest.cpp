// The local model panel under a real X server in every state, over a controller whose
// installation the test drives: the texts and buttons of each state, the actions of the
// buttons, and a picture of each state for a person to look at.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <deque>
#include <mutex>

#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "app/ai/LocalModelPanel.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "common/Locked.h"
#include "platform/async/OneShot.h"

namespace Ombry {
namespace {

using namespace std::chrono_literals;
using Case = OmbryLibrary::LocalModelController::State::Case;
using Testing::spinUntil;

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
            [](std::function<void()> work) {
                QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
            });
        panel = std::make_unique<LocalModelPanel>(controller);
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
    std::shared_ptr<PanelInstallation> installation = std::make_shared<PanelInstallation>();
    std::shared_ptr<OmbryLibrary::LocalModelController> controller;
    std::unique_ptr<LocalModelPanel> panel;
};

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

    panel->primary()->click();  // turn off, model still on disk
    expectShown("Off.", "Turn On and Download", "Remove Model", "local-model-off-installed");

    installation->removalFails = true;
    panel->secondary()->click();  // remove, which fails and stays visible
    expectShown("The model folder could not be removed.", "Try Again", "Turn Off",
                "local-model-removal-failed");
    controller->refreshState();
    EXPECT_EQ(panel->status()->text(), "The model folder could not be removed.");
}

}  // namespace
}  // namespace Ombry
