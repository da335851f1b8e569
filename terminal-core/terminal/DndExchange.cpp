/*
 * Carries out one OSC 72 message per call: the metadata is parsed, a later chunk gets the metadata
 * of the message it continues, and a switch on the type changes the state or adds an answer. The
 * state is one block that t=a creates and t=A destroys; t=m and t=r with no coordinates do nothing
 * without it, while queries and drag-out refusals never need it. Answers gather in a local buffer
 * that is sent once, and only when the whole message succeeded.
 */
#include "terminal/DndExchange.h"

#include <algorithm>
#include <new>

#include "base/CoreLog.h"
#include "base/ReplyBuffer.h"
#include "terminal/DndReply.h"

namespace zaririrovi {
namespace {

constexpr std::string_view dragOutRefused = "drag out is not supported by this terminal";

// The list size is capped before the subtraction, so the room left can't wrap below zero. A list
// of 0xFFFFF bytes takes 1 more byte, a full one only an empty payload.
bool fitsLimit(const ByteList& list, std::string_view payload) noexcept {
    return payload.size() <= DndState::bufferLimit - std::min(list.size(), DndState::bufferLimit);
}

}  // namespace

// The state is built with placement new, so its destructor is called by hand before the memory
// goes back. Clearing the pointer makes a second call, as from ~DndExchange after t=A, do nothing.
void DndExchange::freeState() noexcept {
    if (state_ == nullptr) return;
    state_->~DndState();
    allocator_.deallocate(state_, sizeof(DndState), alignof(DndState));
    state_ = nullptr;
}

// The next message is then read by its own metadata; a leftover chunk without a t key stops at the
// type check in handle.
void DndExchange::cancelContinuation() noexcept {
    if (state_ == nullptr) return;
    state_->continuation = {};
    state_->continuationPending = false;
}

std::optional<DndEvent> DndExchange::handle(std::string_view metadata,
                                            std::optional<std::string_view> payload,
                                            bool endedWithBel, const ReplySink& reply) noexcept {
    // Parsing comes before the continuation is touched, so a malformed chunk returns here and
    // leaves a pending continuation as it was.
    const std::optional<DndMetadata> parsed = parseDndMetadata(metadata);
    if (!parsed) return std::nullopt;
    DndMetadata message = *parsed;

    // Later chunks of a message sent with m=1 take its metadata; their own m says whether
    // still more follow.
    bool continued = false;
    bool saveOnCreation = false;
    if (state_ != nullptr && state_->continuationPending) {
        const bool more = message.more;
        message = state_->continuation;
        message.more = more;
        state_->continuationPending = more;
        continued = true;
    } else if (message.more) {
        if (state_ != nullptr) {
            state_->continuation = message;
            state_->continuationPending = true;
        } else {
            // There is no state to hold the metadata yet. Only t=a creates one and saves it there;
            // another type sent with m=1 leaves no continuation.
            saveOnCreation = true;
        }
    }
    if (!message.hasType) return std::nullopt;

    const std::string_view data = payload.value_or(std::string_view{});
    ReplyBuffer<DndReply::inlineSize> out(&allocator_);
    DndReply answer(out, endedWithBel);
    std::optional<DndEvent> event;
    Status status;

    switch (message.t) {
        case 'A':
            if (state_ != nullptr) {
                freeState();
                event = DndEvent::acceptedTypesChanged;
            }
            break;
        case 'a': {
            if (message.x == 1) break;
            if (state_ == nullptr) {
                void* memory = allocator_.allocate(sizeof(DndState), alignof(DndState));
                if (memory == nullptr) {
                    status = CoreError::outOfMemory;
                    break;
                }
                state_ = new (memory) DndState(allocator_);
                if (saveOnCreation) {
                    state_->continuation = message;
                    state_->continuationPending = true;
                }
            }
            state_->id = message.i;
            // Only a first chunk starts the list afresh; continued chunks add to it.
            if (!continued) state_->acceptedTypes.clear();
            if (!fitsLimit(state_->acceptedTypes, data)) break;
            status = state_->acceptedTypes.append(data);
            if (status.ok() && !message.more) event = DndEvent::acceptedTypesChanged;
            break;
        }
        case 'm': {
            if (state_ == nullptr) break;
            DndState& state = *state_;
            // The first chunk of a list fixes the operation, and any value other than 1 or 2
            // counts as 0. Later chunks only append until one comes with m=0.
            if (!state.listInProgress) {
                state.mimeList.clear();
                state.operation = message.o == 1 || message.o == 2 ? static_cast<uint8_t>(message.o) : 0;
                state.listInProgress = true;
                state.listAnnounced = true;
            }
            if (!fitsLimit(state.mimeList, data)) break;
            status = state.mimeList.append(data);
            if (!status.ok() || message.more) break;
            state.listInProgress = false;
            // Replaced only once the list is complete: "text/plain text/html" becomes two
            // NUL-ended names. The explicit length 1 below is needed, since a view made from the
            // bare literal would stop at the NUL and be empty.
            std::replace(state.mimeList.data(), state.mimeList.data() + state.mimeList.size(), ' ', '\0');
            status = state.mimeList.append(std::string_view("\0", 1));
            if (status.ok()) event = DndEvent::mimeListComplete;
            break;
        }
        case 'q':
            answer.message("t=q", message.i);
            break;
        case 'o':
            if (message.x != 0) break;
            [[fallthrough]];
        case 'P':
        case 'p':
            answer.error('E', message.x, message.y, message.Y, message.i, DndError::permission,
                         dragOutRefused);
            break;
        case 'r': {
            // Answers to t=r carry the id of the last t=a, not the i of the request.
            const uint32_t id = state_ != nullptr ? state_->id : 0;
            // A nonzero Y takes precedence: with Y=2 and y=5 the error reports Y alone.
            if (message.Y != 0 || message.y != 0) {
                answer.error('R', message.x, message.Y != 0 ? 0 : message.y, message.Y, id,
                             DndError::invalid, "remote drop data is not supported");
            } else if (message.x != 0) {
                if (state_ == nullptr || !state_->offer.offered) {
                    answer.error('R', message.x, 0, 0, id, DndError::noEntry,
                                 "no drop data available");
                } else if (message.x < 1 ||
                           static_cast<size_t>(message.x) > state_->offer.items.size()) {
                    answer.error('R', message.x, 0, 0, id, DndError::noEntry,
                                 "drop data request index out of bounds");
                } else {
                    // x counts from 1, so x=1 reads items[0]; the checks above keep the index in
                    // range.
                    answer.dropData(message.x, id, state_->offer.items[message.x - 1].data);
                }
            } else if (state_ != nullptr) {
                // The drop is over: its offer and the MIME list go.
                const bool offered = state_->offer.offered;
                // The offer's views point to the host's bytes, so they are dropped before the
                // event is returned.
                state_->offer = {};
                state_->mimeList.release();
                state_->operation = 0;
                state_->listInProgress = false;
                state_->listAnnounced = false;
                if (offered) {
                    event = message.o == 1   ? DndEvent::dropFinishedOperation1
                            : message.o == 2 ? DndEvent::dropFinishedOperation2
                                             : DndEvent::dropFinished;
                }
            }
            break;
        }
        default:  // E, M, R, e, k
            break;
    }

    // A failed list append takes precedence over a failure of the reply buffer. Either one
    // discards the answers and the event, but changes already made to the state stay.
    if (status.ok()) status = out.status();
    if (!status.ok()) {
        logMessage(LogLevel::warning, LogScope::streamTerminal, "error handling kitty dnd err=",
                   status.error());
        return std::nullopt;
    }
    if (out.size() > 0) reply(out.view());
    return event;
}

}  // namespace zaririrovi
