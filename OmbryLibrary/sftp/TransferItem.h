// One queued transfer between this machine and an SSH host: direction, both ends, sizes, state
// and the verification result. A plain value that may be copied across threads; only the
// transfer queue changes the items it holds, on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ai-core/base/UUID.h"

namespace OmbryLibrary {

struct TransferItem {
    enum class Direction { download, upload };

    // Where an item stands; `failed` carries the failure's text, no other case carries anything.
    // Why a verified transfer was published without a checksum: the host has no checksum tool,
    // or the checksum failed for another reason (nothing may then imply that a check happened).
    enum class Unverified { noChecksumTool, notVerified };

    struct State {
        enum class Kind { failed, queued, running, paused, verifying, done, cancelled };
        Kind kind = Kind::queued;
        std::string message;  // only for failed

        static State failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static State of(Kind kind) { return {kind, {}}; }
        // done, cancelled and failed.
        bool isFinished() const;
        bool operator==(const State&) const = default;
    };

    TransferItem(VarekAICore::UUID id, Direction direction, std::string remotePath,
                 std::string localURL, std::string host, std::optional<std::uint64_t> size,
                 bool verify);

    VarekAICore::UUID id;  // never changed; names a download's partial file
    Direction direction;
    // The source of a download, the destination of an upload; after an upload, the path written.
    std::string remotePath;
    // The local file path: destination of a download, source of an upload; after a download,
    // the path written.
    std::string localURL;
    std::string host;  // label for display only
    std::optional<std::uint64_t> size;
    std::uint64_t transferred = 0;
    State state = State::of(State::Kind::queued);
    bool verify = false;
    std::optional<std::string> checksum;   // the verified SHA-256, 64 lowercase hex digits
    std::optional<std::string> finalName;  // the published name when it is a keep-both name
    std::optional<Unverified> unverified;  // set when verify was asked and no checksum was had

    // transferred / size, not clamped; none when the size is unknown or 0.
    std::optional<double> progress() const;
    // finalName, else the destination's last path component.
    std::string displayName() const;

    bool operator==(const TransferItem&) const = default;
};

// "download", "upload".
std::string_view rawValue(TransferItem::Direction direction);
std::optional<TransferItem::Direction> transferDirection(std::string_view rawValue);

// The last component of a path by path-string rules ("/a/b/" gives "b").
std::string lastPathComponent(std::string_view path);
// The path without its last component ("" for a single component, "/" for "/x").
std::string deletingLastPathComponent(std::string_view path);

}  // namespace OmbryLibrary
