// The user's saved SSH host profiles, kept in one private JSON file ("ssh-hosts.json" in the
// data folder) and rewritten whole, atomically, after every change. One shared instance serves
// the application; any thread may call it, and one lock serialises every operation with its
// disk reads and writes.
//
// Invariants:
// - the file is read lazily, once, on the first operation (again only by reload(), or when a
//   write finds the file changed since it was read);
// - profiles are keyed by destination compared as canonically equivalent text; of duplicate
//   destinations in the file the later is kept; lists come sorted by destination's normalised
//   scalars;
// - a file that exists but did not yield its hosts is never overwritten: the first write after
//   such a read moves it aside ("ssh-hosts.json.unreadable-<UTC stamp>", 0600);
// - a write that finds the file changed since it was read (identity, size or modification time)
//   reads it again and applies its change to what the file now holds, so hand edits are kept;
// - a change that could not be written stays in memory until a later write or reload();
// - the store does no validation: callers refuse profiles with validation messages.
#pragma once

#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/HostProfileFile.h"
#include "OmbryLibrary/ssh/HostProfileStoreFailure.h"

#include "common/Locked.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

class HostProfileStore final {
public:
    using Failure = HostProfileStoreFailure;
    using Date = HostProfile::Date;

    static constexpr const char* fileName = "ssh-hosts.json";

    // Nothing: the default file. Reads nothing yet.
    explicit HostProfileStore(std::optional<std::filesystem::path> file = std::nullopt);

    // The application's store, made once on first use.
    static HostProfileStore& shared();
    // "ssh-hosts.json" in $XDG_DATA_HOME/ombry, else ~/.local/share/ombry.
    static std::filesystem::path defaultFile();

    std::vector<HostProfile> allProfiles();
    std::optional<HostProfile> profile(std::string_view destination);
    // Insert or replace under the profile's destination, then write; throws Failure when the
    // write fails (the change stays in memory).
    void save(const HostProfile& profile);
    // Removes the destination's profile (none is not an error) and writes; throws Failure.
    void deleteProfile(std::string_view destination);
    // Sets the destination's lastConnected, adding a default profile for a new destination, and
    // writes; a write error is dropped.
    void recordConnected(std::string_view destination, Date at);
    // Forgets what is in memory and reads the file again.
    void reload();
    // Why the file's hosts were not read at the last read, if they were not.
    std::optional<Failure> readProblem();

    const std::filesystem::path& file() const { return file_.path(); }

private:
    // Keyed by the destination's canonical composition, so the map's order is the list order.
    using Profiles = std::map<std::string, HostProfile>;
    using Operation = std::function<void(Profiles&)>;

    struct State {
        Profiles profiles;
        bool loaded = false;
        std::optional<HostProfileFile::Stamp> stamp;  // of the file as last read or written
        std::optional<Failure> readProblem;
        bool unreadableInPlace = false;  // a file that did not yield its hosts still stands there
    };

    void loadIfNeeded(State& state) const;
    void take(State& state, HostProfileFile::Contents contents) const;
    // Applies the operation in memory, then writes it (see the invariants).
    void change(State& state, const Operation& operation) const;

    HostProfileFile file_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace OmbryLibrary
