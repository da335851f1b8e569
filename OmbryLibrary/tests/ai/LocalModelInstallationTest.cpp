// The controller over the real installation and the runtime's tiny model: the person's own
// model file makes it ready without a download and answers an explanation through the local
// model; a file that is no model leaves it not installed; installing the unpinned model fails
// with the message that points at the own file; the reason a named file cannot be used, and
// what there is to download or remove.
#include <gtest/gtest.h>

#include "OmbryLibrary/ai/ExplainModel.h"
#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/tests/ai/support/ScriptedSystemModel.h"
#include "OmbryLibrary/tests/support/AsyncWait.h"
#include "OmbryLibrary/tests/support/PostedWork.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/local_runtime/ProcessorSupport.h"

namespace OmbryLibrary {
namespace {

using Case = LocalModelController::State::Case;

class LocalModelInstallationTest : public ::testing::Test {
  protected:
    std::shared_ptr<LocalModelController> controllerWith(std::optional<std::filesystem::path> own) {
        LocalModelSpec spec{"Qwen/Qwen3-0.6B-GGUF", "0123456789abcdef0123456789abcdef01234567", {}};
        LocalModelInstaller installer(spec, folder.path / "Models", nullptr);
        auto installation =
            std::make_shared<LocalModelInstallation>(std::move(installer), [own] { return own; });
        return LocalModelController::make(
            installation, {[this] { return setting; }, [this](bool on) { setting = on; }},
            posted.poster());
    }

    Testing::TemporaryFolder folder;
    bool setting = true;
    Testing::PostedWork posted;
};

// The controller's warm-up runs on the loop's executor: it ends before the loop does, also when
// a wait before it failed (a model thread that hands its end to a loop that is gone crashes the
// test program later, in whatever test runs then).
class WarmUpEndsBeforeTheLoop {
  public:
    WarmUpEndsBeforeTheLoop(OmbryAsync::ManualRunLoop& loop, LocalModelController& controller)
        : loop_(loop), controller_(controller) {}
    ~WarmUpEndsBeforeTheLoop() {
        if (awaited_) return;
        try {
            Testing::runAndWait(loop_, controller_.warmedUp());
        } catch (...) {
            // The test has failed already; this only keeps the warm-up from outliving the loop.
        }
    }
    void await() {
        awaited_ = true;
        Testing::runAndWait(loop_, controller_.warmedUp());
    }

  private:
    OmbryAsync::ManualRunLoop& loop_;
    LocalModelController& controller_;
    bool awaited_ = false;
};

TEST_F(LocalModelInstallationTest, AnOwnModelFileIsReadyAndExplains) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    OmbryAsync::ManualRunLoop loop;
    auto controller = controllerWith(std::filesystem::path(OMBRY_TINY_MODEL));
    WarmUpEndsBeforeTheLoop warmUp(loop, *controller);
    EXPECT_EQ(controller->refreshState().kind, Case::ready);
    controller->install();  // nothing to download
    EXPECT_EQ(controller->state().kind, Case::ready);
    EXPECT_FALSE(controller->isDownloading());
    Testing::ScriptedSystemModel system;
    const auto explanation = Testing::runAndWait(
        loop, ExplainModel::explanation("ls: cannot access 'x'", CommandModelBackend::mlx,
                                        *system.runner, *controller));
    // The tiny model's weights are random: whatever it says becomes the cause.
    ASSERT_TRUE(explanation);
    EXPECT_EQ(controller->latency().samples.size(), 1u);
    EXPECT_TRUE(system.backend->requests().empty());
    warmUp.await();
}

TEST_F(LocalModelInstallationTest, AFileThatIsNoModelIsNotInstalled) {
    const auto garbage = folder.path / "garbage.gguf";
    Testing::writeFile(garbage, "not a model at all, just text");
    auto controller = controllerWith(garbage);
    EXPECT_EQ(controller->refreshState().kind, Case::notInstalled);
    EXPECT_FALSE(controller->currentModel());
}

TEST_F(LocalModelInstallationTest, TheUnpinnedModelIsNotDownloaded) {
    auto controller = controllerWith(std::nullopt);
    controller->install();
    posted.deliverUntil([&] { return controller->state().kind != Case::downloading; });
    ASSERT_EQ(controller->state().kind, Case::failed);
    EXPECT_EQ(controller->state().message, LocalModelError::unpinned().errorDescription());
}

// The file a model loads: the usable own file, else the installed pinned model, else none.
TEST_F(LocalModelInstallationTest, TheModelFileIsTheOwnFileElseTheInstalledModel) {
    LocalModelSpec spec{
        "Qwen/Qwen3-0.6B-GGUF",
        "0123456789abcdef0123456789abcdef01234567",
        {{"config.json", std::nullopt, std::nullopt}, {"model.gguf", std::nullopt, std::nullopt}}};
    const auto garbage = folder.path / "garbage.gguf";
    Testing::writeFile(garbage, "not a model at all, just text");
    std::optional<std::filesystem::path> own = garbage;
    LocalModelInstaller installer(spec, folder.path / "Models", nullptr);
    const auto directory = installer.modelDirectory();
    LocalModelInstallation installation(installer, [&] { return own; });
    EXPECT_FALSE(installation.modelFile());

    std::filesystem::create_directories(directory);
    for (const char* name : {"config.json", "model.gguf", LocalModelInstaller::markerName})
        Testing::writeFile(directory / name, "x");
    EXPECT_EQ(installation.modelFile(), directory / "model.gguf");

    own = std::filesystem::path(OMBRY_TINY_MODEL);
    EXPECT_EQ(installation.modelFile(), own);
}

// Why the named file cannot serve, by case; a usable file and no file have no reason.
TEST_F(LocalModelInstallationTest, TheOwnFileProblemNamesTheFileAndTheReason) {
    LocalModelSpec spec{"Qwen/Qwen3-0.6B-GGUF", "0123456789abcdef0123456789abcdef01234567", {}};
    const auto damaged = folder.path / "damaged.gguf";
    Testing::writeFile(damaged, "GGUF" + std::string(4096, '\x7f'));
    const auto missing = folder.path / "gone.gguf";
    const std::string malformed = "The model file is damaged or is not a GGUF model.";
    struct Row {
        std::optional<std::filesystem::path> own;
        std::optional<std::string> problemStart;
    };
    for (const auto& row : std::vector<Row>{
             {std::nullopt, std::nullopt},
             {std::filesystem::path(OMBRY_TINY_MODEL), std::nullopt},
             {damaged, damaged.string() + ": " + malformed},
             {missing, missing.string() + ": " + LocalModelInstallation::missingFile},
             {folder.path, folder.path.string() + ": " + LocalModelInstallation::missingFile}}) {
        SCOPED_TRACE(row.own ? row.own->string() : "no file");
        LocalModelInstallation installation(
            LocalModelInstaller(spec, folder.path / "Models", nullptr), [&] { return row.own; });
        const auto problem = installation.ownFileProblem();
        ASSERT_EQ(problem.has_value(), row.problemStart.has_value()) << problem.value_or("");
        if (problem) {
            EXPECT_EQ(problem->rfind(*row.problemStart, 0), 0u) << *problem;
        }
        EXPECT_EQ(installation.isInstalled(), row.own && !row.problemStart);
        // Nothing to download without sizes and digests; nothing to remove but a download.
        EXPECT_FALSE(installation.canDownload());
        EXPECT_FALSE(installation.hasRemovableModel());
    }
    // A damaged file mended in place is checked again.
    LocalModelInstallation installation(LocalModelInstaller(spec, folder.path / "Models", nullptr),
                                        [&] { return std::optional(damaged); });
    EXPECT_TRUE(installation.ownFileProblem());
    std::filesystem::copy_file(OMBRY_TINY_MODEL, damaged,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(installation.ownFileProblem());
}

// A downloaded pinned model is what Remove Model deletes; the own file never is.
TEST_F(LocalModelInstallationTest, OnlyADownloadedModelIsRemovable) {
    LocalModelSpec spec{"Qwen/Qwen3-0.6B-GGUF",
                        "0123456789abcdef0123456789abcdef01234567",
                        {{"model.gguf", 5, LocalModelSpec::File::Digest::sha256(std::string(64, 'a'))}}};
    ASSERT_TRUE(spec.isPinned());
    LocalModelInstaller installer(spec, folder.path / "Models", nullptr);
    const auto directory = installer.modelDirectory();
    LocalModelInstallation installation(
        installer, [] { return std::optional(std::filesystem::path(OMBRY_TINY_MODEL)); });
    EXPECT_TRUE(installation.canDownload());
    EXPECT_TRUE(installation.isInstalled());
    EXPECT_FALSE(installation.hasRemovableModel());
    std::filesystem::create_directories(directory);
    for (const char* name : {"model.gguf", LocalModelInstaller::markerName})
        Testing::writeFile(directory / name, "x");
    EXPECT_TRUE(installation.hasRemovableModel());
}

}  // namespace
}  // namespace OmbryLibrary
