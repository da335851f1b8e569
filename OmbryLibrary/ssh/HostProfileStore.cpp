// The host profile store: lazy load, changes and the guarded write.
#include "OmbryLibrary/ssh/HostProfileStore.h"

#include "ai-core/base/UnicodeText.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace OmbryLibrary {
namespace {

std::string keyOf(std::string_view destination) { return VarekAICore::canonicalComposition(destination); }

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

}  // namespace

HostProfileStore::HostProfileStore(std::optional<std::filesystem::path> file)
    : file_(file ? std::move(*file) : defaultFile()) {}

HostProfileStore& HostProfileStore::shared() {
    static HostProfileStore store;
    return store;
}

std::filesystem::path HostProfileStore::defaultFile() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path folder =
        data && *data == '/' ? std::filesystem::path(data) : homeFolder() / ".local" / "share";
    return folder / "ombry" / fileName;
}

void HostProfileStore::take(State& state, HostProfileFile::Contents contents) const {
    state.stamp = contents.stamp;
    state.readProblem = std::move(contents.problem);
    state.unreadableInPlace = state.readProblem.has_value();
    if (state.readProblem) return;
    state.profiles.clear();
    for (auto& host : contents.hosts) state.profiles.insert_or_assign(keyOf(host.destination), std::move(host));
}

void HostProfileStore::loadIfNeeded(State& state) const {
    if (state.loaded) return;
    state.loaded = true;
    state.profiles.clear();
    take(state, file_.read());
}

void HostProfileStore::change(State& state, const Operation& operation) const {
    loadIfNeeded(state);
    operation(state.profiles);
    if (file_.stamp() != state.stamp) {
        // Changed by someone else since it was read: carry the change over to what it holds now.
        auto contents = file_.read();
        const bool decoded = !contents.problem;
        take(state, std::move(contents));
        if (decoded) operation(state.profiles);
    }
    if (state.unreadableInPlace) {
        file_.moveAside(std::chrono::system_clock::now());
        state.unreadableInPlace = false;
    }
    std::vector<HostProfile> sorted;
    sorted.reserve(state.profiles.size());
    for (const auto& [key, profile] : state.profiles) sorted.push_back(profile);
    state.stamp = file_.write(HostProfileFile::encode(sorted));
}

std::vector<HostProfile> HostProfileStore::allProfiles() {
    return state_.withLock([&](State& state) {
        loadIfNeeded(state);
        std::vector<HostProfile> out;
        out.reserve(state.profiles.size());
        for (const auto& [key, profile] : state.profiles) out.push_back(profile);
        return out;
    });
}

std::optional<HostProfile> HostProfileStore::profile(std::string_view destination) {
    return state_.withLock([&](State& state) -> std::optional<HostProfile> {
        loadIfNeeded(state);
        const auto found = state.profiles.find(keyOf(destination));
        if (found == state.profiles.end()) return std::nullopt;
        return found->second;
    });
}

void HostProfileStore::save(const HostProfile& profile) {
    state_.withLock([&](State& state) {
        change(state, [&](Profiles& profiles) { profiles.insert_or_assign(keyOf(profile.destination), profile); });
    });
}

void HostProfileStore::deleteProfile(std::string_view destination) {
    state_.withLock([&](State& state) {
        change(state, [key = keyOf(destination)](Profiles& profiles) { profiles.erase(key); });
    });
}

void HostProfileStore::recordConnected(std::string_view destination, Date at) {
    try {
        state_.withLock([&](State& state) {
            change(state, [&](Profiles& profiles) {
                const auto [entry, added] = profiles.try_emplace(keyOf(destination));
                if (added) entry->second.destination = std::string(destination);
                entry->second.lastConnected = at;
            });
        });
    } catch (const Failure&) {
        // Dropped: the time stays in memory until a later write succeeds.
    }
}

void HostProfileStore::reload() {
    state_.withLock([&](State& state) {
        state.loaded = false;
        loadIfNeeded(state);
    });
}

std::optional<HostProfileStore::Failure> HostProfileStore::readProblem() {
    return state_.withLock([&](State& state) {
        loadIfNeeded(state);
        return state.readProblem;
    });
}

}  // namespace OmbryLibrary
