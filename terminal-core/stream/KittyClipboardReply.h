// The replies of the kitty clipboard protocol (OSC 5522):
//   ESC ] 5522 ; type=T :status=S [:loc=primary] [:id=I] [:mime=B64] [:pw=B64] [; B64] BEL|ST
// and the sequence of replies that hands clipboard data to a program (also used for paste
// events).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/ReplyBuffer.h"
#include "osc/KittyClipboardMetadata.h"
#include "stream/StreamHost.h"

namespace zaririrovi {

enum class KittyClipboardStatus : uint8_t {
    data = 0,
    done = 1,
    ebusy = 2,
    efbig = 3,
    einval = 4,
    eio = 5,
    enosys = 6,
    eperm = 7,
    ok = 8,
};

struct KittyClipboardReply {
    std::string_view id;                     // written when not empty
    std::optional<std::string_view> mime;    // written as base64 when present
    std::optional<std::string_view> password;
    std::string_view payload;                // written as base64 when not empty
    KittyClipboardType type = KittyClipboardType::read;
    KittyClipboardStatus status = KittyClipboardStatus::ok;
    bool locPrimary = false;
    bool terminatedByBel = false;
};

void appendKittyClipboardReply(ReplyBuilder& out, const KittyClipboardReply& reply) noexcept;

// Clipboard data for a program: OK (with loc), the list of offered types when asked for (joined
// by spaces, ending in LF, at most 4095 bytes), one DATA reply per piece of at most 4096 bytes of
// each non-empty item, then DONE.
struct KittyClipboardReadData {
    std::string_view id;
    std::optional<std::string_view> password;
    bool locPrimary = false;
    bool listRequested = false;
    bool terminatedByBel = false;
    std::span<const std::string_view> offeredTypes;
    std::span<const ClipboardItem> items;
};

inline constexpr size_t kittyClipboardTypeListLimit = 4095;
inline constexpr size_t kittyClipboardDataPiece = 4096;

void writeKittyClipboardReadData(const KittyClipboardReadData& data, ReplyBuilder& out) noexcept;

}  // namespace zaririrovi
