/*
 * Flattens the saved profiles and the ssh configuration into one map of lower-cased names when the
 * table is built; a lookup then only reads that map. Full names and first labels share it, so the
 * order in which profiles are inserted decides who owns a name.
 */
#include "OmbryLibrary/remote/HostEnvironmentTable.h"

#include <optional>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

namespace {

// The first piece split at "." with empty pieces dropped; nothing when there is none.
std::optional<std::string> firstLabel(const std::string& name) {
    // Leading dots are skipped, so ".web.lan" gives "web"; without a later dot the count runs past
    // the end and substr takes the rest.
    const auto start = name.find_first_not_of('.');
    if (start == std::string::npos) return std::nullopt;
    return name.substr(start, name.find('.', start) - start);
}

// Keeps the last non-empty piece between "@" signs: "ann@web" and "web@" both give "web". A
// destination made only of "@" comes back whole.
std::string hostPart(const std::string& destination) {
    std::optional<std::string> last;
    std::size_t start = 0;
    while (start <= destination.size()) {
        const auto at = std::min(destination.find('@', start), destination.size());
        if (at > start) last = destination.substr(start, at - start);
        start = at + 1;
    }
    return last.value_or(destination);
}

}  // namespace

HostEnvironmentTable::HostEnvironmentTable(
    const std::vector<HostProfile>& profiles,
    const std::vector<SSHConfigHosts::Entry>& configuration) {
    std::map<std::string, const SSHConfigHosts::Entry*, std::less<>> byAlias;
    // A repeated alias keeps its last entry. The pointers refer into the caller's vector and are
    // used only during construction.
    for (const auto& entry : configuration) byAlias[entry.alias] = &entry;
    for (const HostProfile& profile : profiles) {
        if (profile.environment.kind() == HostEnvironment::Kind::none) continue;
        const std::string host = hostPart(profile.destination);
        std::vector<std::string> names{host, profile.displayName.value_or("")};
        if (auto found = byAlias.find(host); found != byAlias.end() && found->second->hostName)
            names.push_back(*found->second->hostName);
        for (const std::string& name : names) {
            if (name.empty()) continue;
            const std::string lower = VarekAICore::lowercased(name);
            byName_[lower] = profile.environment;
            // try_emplace never replaces an entry, so a label cannot displace a full name already
            // stored, while a later full name can overwrite a label.
            if (auto label = firstLabel(lower)) byName_.try_emplace(*label, profile.environment);
        }
    }
}

HostEnvironment HostEnvironmentTable::environment(std::string_view host) const {
    const std::string lower = VarekAICore::lowercased(host);
    if (auto found = byName_.find(lower); found != byName_.end()) return found->second;
    if (auto label = firstLabel(lower)) {
        if (auto found = byName_.find(*label); found != byName_.end()) return found->second;
    }
    return HostEnvironment::none();
}

}  // namespace OmbryLibrary
