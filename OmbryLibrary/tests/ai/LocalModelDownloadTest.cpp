// The local model installed end to end: the controller over the real installation, installer
// and HTTPS fetcher, with the model's files served by a loopback HTTPS server through a fixture
// table that stands in for the model hub's addresses.
#include <gtest/gtest.h>

#include <map>

#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"
#include "OmbryLibrary/safety/NetworkLedger.h"
#include "OmbryLibrary/tests/support/LoopbackHTTPS.h"
#include "OmbryLibrary/tests/support/PostedWork.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using namespace std::chrono_literals;
using Case = LocalModelController::State::Case;
namespace fs = std::filesystem;

std::string firstWordOf(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output.substr(0, output.find_first_of(" \n"));
}

// Fetches each hub address from the loopback address the table gives for it.
struct FixtureTableFetcher final : ModelFileFetcher {
    FixtureTableFetcher(std::map<std::string, std::string> table, URLSessionModelFetcher& real)
        : table(std::move(table)), real(real) {}
    OmbryAsync::Awaitable<void> fetch(std::string url, fs::path destination, Progress progress,
                                      std::optional<std::int64_t> maximumBytes) override {
        const auto found = table.find(url);
        auto fetching =
            real.fetch(found == table.end() ? "https://127.0.0.1:1/unlisted" : found->second,
                       std::move(destination), std::move(progress), maximumBytes);
        co_await std::move(fetching);
    }
    std::map<std::string, std::string> table;
    URLSessionModelFetcher& real;
};

class LocalModelDownloadTest : public ::testing::Test {
  protected:
    LocalModelDownloadTest() {
        fs::copy_file(OMBRY_TINY_MODEL, served / modelName);
        model = {modelName, std::int64_t(fs::file_size(served / modelName)),
                 LocalModelSpec::File::Digest::sha256(
                     firstWordOf("sha256sum '" + (served / modelName).string() + "'"))};
    }

    // A controller whose pinned model has the given file, fetched from the given server path.
    std::shared_ptr<LocalModelController> controllerFor(const LocalModelSpec::File& file,
                                                        const std::string& path) {
        LocalModelSpec spec{"test-owner/tiny-model", std::string(40, 'a'), {file}};
        fetcher = std::make_shared<FixtureTableFetcher>(
            std::map<std::string, std::string>{{spec.url(file), server.url(path)}}, real);
        LocalModelInstaller installer(spec, folder.path / "Models", fetcher);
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

    static constexpr const char* modelName = "tiny-model.gguf";
    Testing::TemporaryFolder folder{"model-download"};
    fs::path served = [this] {
        fs::create_directory(folder.path / "served");
        return folder.path / "served";
    }();
    Testing::LoopbackHTTPS server{folder.path, served};
    NetworkLedger ledger{50};
    URLSessionModelFetcher real{ledger, {std::chrono::seconds(60), server.certificate}};
    std::shared_ptr<FixtureTableFetcher> fetcher;
    std::unique_ptr<LocalModelInstaller> installer_;
    LocalModelSpec::File model;
    bool setting = false;
    std::vector<double> fractions;
    Testing::PostedWork posted;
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
    EXPECT_FALSE(fs::exists(installer_->stagingDirectory()));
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

    auto wrong = model;
    wrong.digest = LocalModelSpec::File::Digest::sha256(std::string(64, '0'));
    auto failing = controllerFor(wrong, std::string("/file/") + modelName);
    failing->install();
    ASSERT_TRUE(deliverUntil([&] { return failing->state().kind == Case::failed; }));
    EXPECT_EQ(failing->state().message, LocalModelError::integrity(modelName).errorDescription());
    EXPECT_FALSE(installer_->isInstalled());
    EXPECT_FALSE(fs::exists(installer_->stagingDirectory()));
}

}  // namespace
}  // namespace OmbryLibrary
