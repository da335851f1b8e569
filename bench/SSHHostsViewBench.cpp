#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "app/remote/SSHHostsModel.h"
#include "app/remote/SSHHostsView.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchApplication.h"

// The SSH hosts window's whole main-thread work for one search keystroke, offscreen: the model
// takes the new search text and the view searches the catalog and rebuilds its sectioned list,
// for 1,000 and 10,000 hosts read from a generated ~/.ssh/config (a third with a comment, all
// with a host name and a user). The query grows one character per keystroke: "w" to "web-1".
// Items are keystrokes.
namespace {

using Ombry::SSHHostsModel;
using Ombry::SSHHostsView;

struct Window {
    explicit Window(std::size_t hosts) : folder("ssh-hosts-view") {
        std::filesystem::create_directories(folder.path / ".ssh");
        static const char* roles[] = {"web", "db", "cache", "queue", "build", "edge"};
        std::ofstream config(folder.path / ".ssh/config");
        for (std::size_t index = 0; index < hosts; ++index) {
            if (index % 3 == 0) config << "# rack " << index % 40 << "\n";
            config << "Host " << roles[index % 6] << "-" << index << "\n  HostName 10.0."
                   << index / 250 << "." << index % 250 << "\n  User deploy\n";
        }
        config.close();
        store = std::make_unique<OmbryLibrary::HostProfileStore>(folder.path / "ssh-hosts.json");
        auto services = SSHHostsModel::machineServices();
        services.home = [this] { return folder.path.string(); };
        services.store = [this]() -> OmbryLibrary::HostProfileStore& { return *store; };
        services.resolve = [](const std::string&, std::optional<std::int64_t>,
                              std::function<void(SSHHostsModel::Resolution)>) {};
        model = std::make_unique<SSHHostsModel>(std::move(services));
        view = std::make_unique<SSHHostsView>(*model);
        view->resize(860, 560);
        view->show();
        OmbryBench::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    BenchFolder folder;
    std::unique_ptr<OmbryLibrary::HostProfileStore> store;
    std::unique_ptr<SSHHostsModel> model;
    std::unique_ptr<SSHHostsView> view;
};

void BM_SSHHostsViewKeystroke(benchmark::State& state) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    OmbryBench::application();
    Window window(static_cast<std::size_t>(state.range(0)));
    const std::string typed = "web-1";
    std::size_t keystroke = 0;
    for (auto _ : state) {
        window.model->setQuery(typed.substr(0, keystroke % typed.size() + 1));
        ++keystroke;
        benchmark::DoNotOptimize(window.view->list());
    }
    state.SetItemsProcessed(state.iterations());
    window.view.reset();
}
BENCHMARK(BM_SSHHostsViewKeystroke)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
