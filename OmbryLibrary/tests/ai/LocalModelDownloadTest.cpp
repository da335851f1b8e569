// The local model installed end to end: the controller over the real installation, installer
// and HTTPS fetcher, with the model's files served by a loopback HTTPS server through a fixture
// table that stands in for the model hub's addresses.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/ModelDownloadError.h"
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"
#include "OmbryLibrary/safety/NetworkLedger.h"
#include "OmbryLibrary/tests/support/LoopbackHTTPS.h"
#include "OmbryLibrary/tests/support/LoopbackModelHub.h"
#include "OmbryLibrary/tests/support/PostedWork.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using namespace std::chrono_literals;
using Case = LocalModelController::State::Case;
using Outcome = NetworkLedger::Entry::Outcome;
namespace fs = std::filesystem;

class LocalModelDownloadTest : public ::testing::Test {
  protected:
    LocalModelDownloadTest() {
        fs::copy_file(OMBRY_TINY_MODEL, served / modelName);
        model = {modelName, std::int64_t(fs::file_size(served / modelName)),
                 LocalModelSpec::File::Digest::sha256(Testing::sha256sumOf(served / modelName))};
    }

    // A controller whose pinned model has the given file, fetched from the given server path.
    std::shared_ptr<LocalModelController> controllerFor(
        const LocalModelSpec::File& file, const std::string& path,
        LocalModelInstaller::SpaceQuery space = {}, char revision = 'a') {
        LocalModelSpec spec{"test-owner/tiny-model", std::string(40, revision), {file}};
        fetcher = std::make_shared<Testing::AddressTableFetcher>(real);
        // "unlisted": the fetcher's closed loopback port, as if no server were there.
        if (path != "unlisted") fetcher->table = {{spec.url(file), server.url(path)}};
        LocalModelInstaller installer(spec, root, fetcher, std::move(space));
        installer_ = std::make_unique<LocalModelInstaller>(installer);
        auto installation = std::make_shared<LocalModelInstallation>(
            std::move(installer), [] { return std::optional<fs::path>(); });
        auto controller = LocalModelController::make(
            installation, {[this] { return setting; }, [this](bool on) { setting = on; }},
            posted.poster());
        controller->onChange = [this, controller = controller.get()] {
            if (controller->state().kind == Case::downloading)
                fractions.push_back(controller->state().fraction);
        };
        return controller;
    }
    bool deliverUntil(const std::function<bool()>& condition) {
        return posted.deliverUntil(condition, 60s);
    }

    // Installs with the controller and waits for the end: the state it ends in.
    LocalModelController::State installed(LocalModelController& controller) {
        controller.install();
        const bool ended = deliverUntil([&] {
            const auto kind = controller.state().kind;
            return kind != Case::downloading && kind != Case::verifying;
        });
        EXPECT_TRUE(ended);
        return controller.state();
    }
    // Neither a staging folder, a temporary download nor the lock is left in the models folder.
    void expectNothingPartial() {
        EXPECT_FALSE(fs::exists(installer_->stagingDirectory()));
        EXPECT_FALSE(fs::exists(installer_->lockFile()));
        for (const auto& entry : fs::recursive_directory_iterator(root))
            EXPECT_EQ(entry.path().string().find(".download-"), std::string::npos) << entry.path();
    }

    static constexpr const char* modelName = "tiny-model.gguf";
    // First, so it goes last: a download's end is posted here after its controller is gone.
    Testing::PostedWork posted;
    Testing::TemporaryFolder folder{"model-download"};
    fs::path root = folder.path / "Models";
    fs::path served = [this] {
        fs::create_directory(folder.path / "served");
        return folder.path / "served";
    }();
    Testing::LoopbackHTTPS server{folder.path, served};
    NetworkLedger ledger{50};
    URLSessionModelFetcher real{ledger, [this] {
                                    URLSessionModelFetcher::Options options;
                                    options.certificateAuthorities = server.certificate;
                                    return options;
                                }()};
    std::shared_ptr<Testing::AddressTableFetcher> fetcher;
    std::unique_ptr<LocalModelInstaller> installer_;
    LocalModelSpec::File model;
    bool setting = false;
    std::vector<double> fractions;
};

TEST_F(LocalModelDownloadTest, DownloadedVerifiedAndReady) {
    auto controller = controllerFor(model, std::string("/file/") + modelName);
    EXPECT_EQ(controller->refreshState().kind, Case::off);  // the setting is off until install
    controller->install();
    EXPECT_TRUE(setting);
    ASSERT_TRUE(deliverUntil([&] {
        const auto kind = controller->state().kind;
        return kind != Case::downloading && kind != Case::verifying;
    }));
    ASSERT_EQ(controller->state().kind, Case::ready) << controller->state().message;
    EXPECT_TRUE(installer_->isInstalled());
    EXPECT_EQ(fs::file_size(installer_->modelDirectory() / modelName),
              fs::file_size(served / modelName));
    expectNothingPartial();
    EXPECT_EQ(Testing::contentsOf(installer_->modelDirectory() / LocalModelInstaller::markerName),
              std::string(40, 'a'));
    const auto entries = ledger.snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].module, "Model download");
    EXPECT_EQ(entries[0].method, "GET");
    EXPECT_EQ(entries[0].reason, "you turned on the local prediction model");
    EXPECT_EQ(entries[0].outcome, Outcome::ok);
    EXPECT_EQ(entries[0].bytes, *model.size);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_LE(fractions.back(), 1.0);
    // A new controller over the same folder finds the model installed.
    EXPECT_EQ(controllerFor(model, "/unused")->refreshState().kind, Case::ready);
}

TEST_F(LocalModelDownloadTest, CancelLeavesNothingAndABadDigestFails) {
    // The server announces the whole file, sends ten bytes and stalls: cancel while it waits.
    auto stalled = controllerFor(model, "/stall/" + std::to_string(*model.size));
    stalled->install();
    ASSERT_TRUE(deliverUntil([&] { return fs::exists(installer_->stagingDirectory()); }));
    EXPECT_EQ(stalled->state().kind, Case::downloading);
    stalled->cancelDownload();
    ASSERT_TRUE(deliverUntil([&] { return stalled->state().kind == Case::notInstalled; }));
    ASSERT_TRUE(deliverUntil([&] { return !fs::exists(installer_->stagingDirectory()); }));
    EXPECT_FALSE(installer_->isInstalled());
    EXPECT_EQ(ledger.snapshot().back().outcome, Outcome::cancelled);

    auto wrong = model;
    wrong.digest = LocalModelSpec::File::Digest::sha256(std::string(64, '0'));
    auto failing = controllerFor(wrong, std::string("/file/") + modelName);
    failing->install();
    ASSERT_TRUE(deliverUntil([&] { return failing->state().kind == Case::failed; }));
    EXPECT_EQ(failing->state().message, LocalModelError::integrity(modelName).errorDescription());
    // The file arrived whole and was refused: the ledger says so, with the reason.
    EXPECT_EQ(ledger.snapshot().back().outcome, Outcome::failed);
    EXPECT_EQ(ledger.snapshot().back().detail,
              LocalModelError::integrity(modelName).errorDescription());
    EXPECT_FALSE(installer_->isInstalled());
    EXPECT_FALSE(fs::exists(installer_->stagingDirectory()));
}

// Each way a download can go wrong ends in the failed state with its sentence, a ledger entry
// that says it failed, and nothing partial in the models folder.
TEST_F(LocalModelDownloadTest, FailuresSayWhyAndLeaveNothing) {
    const auto size = *model.size;
    const auto needed = size + LocalModelInstaller::spaceMargin;
    auto longer = model;
    longer.size = size + 1;
    auto shorter = model;
    shorter.size = size - 1;
    const std::string file = std::string("/file/") + modelName;
    const auto sizeMessage = LocalModelError::size(modelName).errorDescription();
    const std::string cutOff = ModelDownloadError(ModelDownloadFailureCase::cutOff, 0).what();
    const struct {
        const char* name;
        LocalModelSpec::File file;
        std::string path;
        std::optional<std::int64_t> space;
        std::string message;
        // The ledger's entry for the transfer; none when nothing was fetched. A whole body that
        // the installer refuses is a failed download, with the reason.
        std::optional<Outcome> ledger;
        std::optional<std::string> detail = std::nullopt;
    } cases[] = {
        {"file shorter than pinned", longer, file, std::nullopt, sizeMessage, Outcome::failed,
         sizeMessage},
        {"file longer than pinned", shorter, file, std::nullopt, sizeMessage, Outcome::failed},
        {"more bytes than pinned, no length", model, "/flood", std::nullopt, sizeMessage,
         Outcome::failed},
        {"not found", model, "/file/missing.gguf", std::nullopt,
         LocalModelError::http(404).errorDescription(), Outcome::failed},
        {"server error", model, "/status/503/10", std::nullopt,
         LocalModelError::http(503).errorDescription(), Outcome::failed},
        {"partial content", model, "/status/206/" + std::to_string(size), std::nullopt,
         LocalModelError::http(206).errorDescription(), Outcome::failed},
        {"server stops mid-file", model, "/cut/" + std::to_string(size), std::nullopt, cutOff,
         Outcome::failed},
        {"cut after the headers", model, "/cutfile/0/" + std::string(modelName), std::nullopt,
         cutOff, Outcome::failed},
        {"cut after one byte", model, "/cutfile/1/" + std::string(modelName), std::nullopt,
         cutOff, Outcome::failed},
        {"cut half way", model, "/cutfile/" + std::to_string(size / 2) + "/" + modelName,
         std::nullopt, cutOff, Outcome::failed},
        {"cut one byte short", model, "/cutfile/" + std::to_string(size - 1) + "/" + modelName,
         std::nullopt, cutOff, Outcome::failed},
        {"no server", model, "unlisted", std::nullopt,
         ModelDownloadError(ModelDownloadFailureCase::noConnection, 0).what(), Outcome::failed},
        {"redirect to plain http", model, "/redirect/http", std::nullopt,
         ModelDownloadError(ModelDownloadFailureCase::notHTTPS, 0).what(), Outcome::failed},
        {"too little free space", model, file, needed - 1,
         LocalModelError::insufficientSpace(needed).errorDescription(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entriesBefore = ledger.snapshot().size();
        const auto space = c.space;
        auto controller =
            controllerFor(c.file, c.path, [space](const fs::path&) { return space; });
        const auto state = installed(*controller);
        EXPECT_EQ(state.kind, Case::failed);
        EXPECT_EQ(state.message, c.message);
        EXPECT_FALSE(installer_->isInstalled());
        expectNothingPartial();
        const auto entries = ledger.snapshot();
        ASSERT_EQ(entries.size(), entriesBefore + (c.ledger ? 1 : 0));
        if (c.ledger) {
            EXPECT_EQ(entries.back().outcome, *c.ledger);
            if (c.detail) {
                EXPECT_EQ(entries.back().detail, c.detail);
            }
        }
        // Try Again is offered: the same failure may be tried once more.
        EXPECT_FALSE(controller->isDownloading());
    }
}

TEST_F(LocalModelDownloadTest, AModelsFolderOthersCanWriteIsRefused) {
    for (const auto mode : {fs::perms(0777), fs::perms(0770), fs::perms(0702)}) {
        fs::create_directories(root);
        fs::permissions(root, mode);
        auto controller = controllerFor(model, std::string("/file/") + modelName);
        const auto state = installed(*controller);
        EXPECT_EQ(state.message, LocalModelError::unsafeDirectory().errorDescription());
        EXPECT_TRUE(ledger.snapshot().empty());
        EXPECT_FALSE(fs::exists(installer_->stagingDirectory()));
    }
}

// Lowers the process's file-size limit until it goes, with SIGXFSZ ignored: a write past the
// limit then fails with EFBIG, as a write on a full disk fails with ENOSPC.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(LocalModelDownloadTest, AFullDiskStopsTheDownloadAndKeepsTheOldModel) {
    auto old = controllerFor(model, std::string("/file/") + modelName);
    ASSERT_EQ(installed(*old).kind, Case::ready);
    const auto oldFolder = installer_->modelDirectory();
    const auto oldBytes = Testing::contentsOf(oldFolder / modelName);

    // A newer revision, larger than the room left.
    const std::int64_t newSize = 400000;
    const LocalModelSpec::File newer{modelName, newSize,
                                     LocalModelSpec::File::Digest::sha256(std::string(64, '0'))};
    auto controller = controllerFor(newer, "/ok/" + std::to_string(newSize), {}, 'b');
    LocalModelController::State state;
    {
        const FileSizeLimit limit(65536);
        state = installed(*controller);
    }
    EXPECT_EQ(state.kind, Case::failed);
    EXPECT_EQ(state.message, LocalModelError::diskFull().errorDescription());
    EXPECT_FALSE(installer_->isInstalled());
    expectNothingPartial();
    EXPECT_EQ(ledger.snapshot().back().outcome, Outcome::failed);
    EXPECT_EQ(Testing::contentsOf(oldFolder / modelName), oldBytes);
    EXPECT_TRUE(fs::exists(oldFolder / LocalModelInstaller::markerName));
}

}  // namespace
}  // namespace OmbryLibrary
