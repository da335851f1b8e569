// The SSH hosts file on disk: reading it without ever blocking (a FIFO or a directory at its
// place is reported, not read), its identity stamp, the atomic write, and moving an unreadable
// file aside so nothing it held is lost.
//
// The file: {"hosts": [profiles sorted by destination], "version": 1} in the writing form of
// PrettyJSON.h; "version" is read as any whole number and not compared.
#pragma once

#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/HostProfileStoreFailure.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

class HostProfileFile final {
public:
    // A larger file is not read (and is moved aside before the next write).
    static constexpr std::size_t maximumSize = 32 * 1024 * 1024;
    // Names tried for one move aside within the same second.
    static constexpr int maximumAsideNames = 100;
    static constexpr int fileVersion = 1;

    // What tells a file apart from the one read or written before: identity, size and time of
    // the last change.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    struct Contents {
        std::vector<HostProfile> hosts;           // in file order
        std::optional<Stamp> stamp;               // nothing when no file is there
        std::optional<HostProfileStoreFailure> problem;  // why the hosts were not read
    };

    explicit HostProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // A missing file reads as no hosts and no problem.
    Contents read() const;
    std::optional<Stamp> stamp() const;
    // Creates missing folders (0700), writes a 0600 temporary sibling, syncs it and renames it
    // over the file. Returns the stamp of what now stands there.
    Stamp write(std::string_view bytes) const;
    // Renames whatever stands at the path to "<name>.unreadable-<UTC stamp>" (0600 for a
    // file), never replacing anything; returns the new path.
    std::filesystem::path moveAside(std::chrono::system_clock::time_point now) const;

    static std::string encode(const std::vector<HostProfile>& sortedHosts);

private:
    std::filesystem::path path_;
};

}  // namespace OmbryLibrary
