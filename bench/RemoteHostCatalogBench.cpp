#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "OmbryLibrary/ssh/RemoteHostCatalog.h"

// The SSH hosts window's work on every keystroke of its search field, on the main thread: build
// the catalog from the configuration entries and the saved profiles (a refresh), then search it
// and collect its sections, for 1,000 and 10,000 hosts (half from the configuration, a quarter
// of those also saved, and as many saved only). The query grows one character per keystroke, as
// typed: "w", "we", "web", "web-", "web-1". Items are keystrokes.
namespace {

using OmbryLibrary::HostProfile;
using OmbryLibrary::RemoteHostCatalog;
using OmbryLibrary::SSHConfigHosts;

struct Inputs {
    std::vector<SSHConfigHosts::Entry> entries;
    std::vector<HostProfile> profiles;
};

Inputs makeInputs(std::size_t hosts) {
    static const std::vector<std::string> roles = {"web", "db", "cache", "queue", "build", "edge"};
    static const std::vector<std::string> groups = {"Clients", "Homelab", "rack9", "rack10"};
    Inputs inputs;
    for (std::size_t index = 0; index < hosts / 2; ++index) {
        SSHConfigHosts::Entry entry;
        entry.alias = roles[index % roles.size()] + "-" + std::to_string(index);
        entry.file = "/home/user/.ssh/config";
        entry.line = static_cast<int>(index * 4 + 1);
        entry.hostName = "10.0." + std::to_string(index / 250) + "." + std::to_string(index % 250);
        entry.user = "deploy";
        if (index % 3 == 0) entry.comment = "rack " + std::to_string(index % 40);
        inputs.entries.push_back(std::move(entry));
    }
    for (std::size_t index = 0; index < hosts / 2; ++index) {
        HostProfile profile;
        // Every fourth saved profile belongs to a configuration host.
        profile.destination =
            index % 4 == 0 ? inputs.entries[index].alias
                           : "saved-" + roles[index % roles.size()] + "-" + std::to_string(index);
        if (index % 5 == 0) profile.group = groups[index % groups.size()];
        if (index % 7 == 0) profile.tags = {"kubernetes", "blue"};
        if (index % 11 == 0) profile.notes = "rotate certificates monthly";
        inputs.profiles.push_back(std::move(profile));
    }
    return inputs;
}

void BM_RemoteHostCatalogKeystroke(benchmark::State& state) {
    const auto inputs = makeInputs(static_cast<std::size_t>(state.range(0)));
    const std::string typed = "web-1";
    std::size_t keystroke = 0;
    for (auto _ : state) {
        const std::string query = typed.substr(0, keystroke % typed.size() + 1);
        ++keystroke;
        const RemoteHostCatalog catalog(inputs.entries, inputs.profiles);
        const auto found = catalog.searchPositions(query);
        const auto sections = catalog.sections();
        benchmark::DoNotOptimize(found.data());
        benchmark::DoNotOptimize(sections.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoteHostCatalogKeystroke)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The search alone, on a catalog built once (what a keystroke costs when the model keeps its
// catalog between refreshes, as it does).
void BM_RemoteHostCatalogSearch(benchmark::State& state) {
    const auto inputs = makeInputs(static_cast<std::size_t>(state.range(0)));
    const RemoteHostCatalog catalog(inputs.entries, inputs.profiles);
    const std::string typed = "web-1";
    std::size_t keystroke = 0;
    for (auto _ : state) {
        const std::string query = typed.substr(0, keystroke % typed.size() + 1);
        ++keystroke;
        const auto found = catalog.searchPositions(query);
        const auto sections = catalog.sections();
        benchmark::DoNotOptimize(found.data());
        benchmark::DoNotOptimize(sections.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoteHostCatalogSearch)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
