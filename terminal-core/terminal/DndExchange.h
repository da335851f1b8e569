#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Allocator.h"
#include "base/ReplySink.h"
#include "terminal/DndState.h"

namespace zaririrovi {

// What the host hears of a drag-and-drop exchange (one byte).
enum class DndEvent : uint8_t {
    acceptedTypesChanged = 0,  // the last chunk of t=a, or t=A
    mimeListComplete = 1,
    dropFinished = 2,  // with no operation
    dropFinishedOperation1 = 3,
    dropFinishedOperation2 = 4,
};

// The terminal's side of the OSC 72 drag-and-drop exchange: a program announces the types it
// accepts, asks whether the protocol is there and requests the data of a drop. Dragging out of
// the pane is refused. Owns the state (memory from the given allocator).
class DndExchange final {
  public:
    explicit DndExchange(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~DndExchange() { freeState(); }
    DndExchange(const DndExchange&) = delete;
    DndExchange& operator=(const DndExchange&) = delete;

    // Handles one message (metadata, payload when present): every answer goes to `reply` in
    // one write once the message is handled; the event for the host is returned. Malformed
    // metadata drops the message silently; an allocation failure is logged and answers nothing.
    std::optional<DndEvent> handle(std::string_view metadata,
                                   std::optional<std::string_view> payload, bool endedWithBel,
                                   const ReplySink& reply) noexcept;

    // A full reset: a pending continuation is forgotten; the rest stays.
    void cancelContinuation() noexcept;

    DndState* state() noexcept { return state_; }
    const DndState* state() const noexcept { return state_; }

  private:
    void freeState() noexcept;

    Allocator& allocator_;
    DndState* state_ = nullptr;
};

}  // namespace zaririrovi
