#pragma once

#include <utility>

#include "zaririrovi.h"

namespace TermEngine {

// Owns one object of the terminal core and frees it with its own free function exactly once.
//
// Invariants: the handle is null or an object nobody else frees; moving leaves the source null.
template <typename Handle, auto Free>
class CoreHandle final {
  public:
    CoreHandle() = default;
    explicit CoreHandle(Handle handle) : handle_(handle) {}
    ~CoreHandle() { reset(); }
    CoreHandle(const CoreHandle&) = delete;
    CoreHandle& operator=(const CoreHandle&) = delete;
    CoreHandle(CoreHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    CoreHandle& operator=(CoreHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_ != nullptr) Free(std::exchange(handle_, nullptr));
    }
    // The slot a core constructor writes a new object into; the object held so far is freed.
    Handle* put() {
        reset();
        return &handle_;
    }

  private:
    Handle handle_ = nullptr;
};

using TerminalHandle = CoreHandle<TesseltTerminal, &tesselt_terminal_free>;
using RenderStateHandle = CoreHandle<TesseltRenderState, &tesselt_render_state_free>;
using RowIteratorHandle =
    CoreHandle<TesseltRenderStateRowIterator, &tesselt_render_state_row_iterator_free>;
using RowCellsHandle = CoreHandle<TesseltRenderStateRowCells, &tesselt_render_state_row_cells_free>;
using KeyEncoderHandle = CoreHandle<TesseltKeyEncoder, &tesselt_key_encoder_free>;
using KeyEventHandle = CoreHandle<TesseltKeyEvent, &tesselt_key_event_free>;
using TrackedPinHandle = CoreHandle<TesseltTrackedPin, &tesselt_tracked_pin_free>;

}  // namespace TermEngine
