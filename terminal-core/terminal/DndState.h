#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/Allocator.h"
#include "base/ByteList.h"
#include "terminal/DndMetadata.h"

namespace zaririrovi {

// One item of a drop the host offers: its MIME type and its bytes.
struct DndDropItem {
    std::string_view mimeType;
    std::string_view data;
};

// What the host offers of a drop. The bytes stay the host's; the terminal only lends them out
// for t=r requests and forgets them when the drop finishes.
struct DndDropOffer {
    std::span<const std::string_view> mimeTypes;
    std::span<const DndDropItem> items;
    bool offered = false;
};

// The drag-and-drop state of a terminal, made by the first accepted t=a message and kept until
// t=A or the terminal's end.
struct DndState {
    // Each accumulated buffer holds at most this many bytes.
    static constexpr size_t bufferLimit = 0x100000;

    explicit DndState(Allocator& allocator) noexcept : acceptedTypes(allocator), mimeList(allocator) {}

    // The payload of the t=a messages: the MIME types the program accepts.
    ByteList acceptedTypes;
    // The payload of the t=m messages; once complete, its spaces are NULs and a NUL ends it.
    ByteList mimeList;
    uint8_t operation = 0;  // announced with the MIME list: 0, 1 or 2
    bool listInProgress = false;
    bool listAnnounced = false;
    DndDropOffer offer;
    uint32_t id = 0;  // of the last t=a
    // A message sent with m=1: the metadata later chunks take.
    DndMetadata continuation;
    bool continuationPending = false;
};

}  // namespace zaririrovi
