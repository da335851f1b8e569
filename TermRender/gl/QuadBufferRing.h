#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <qopengl.h>

class QOpenGLExtraFunctions;

namespace TermRender {

// The live frames' quad buffers: at most three, made one per frame until there are three, each
// at least 128 KiB (2048 quads: a prompt or a screen of short lines), grown to twice the need
// when a frame does not fit and never shrunk. Software GL zero-fills a buffer when it is made,
// so every byte of it is resident, used or not. Each buffer
// carries the fence of the last frame that read it, and is handed out again only once that
// fence signalled, so at most three frames are in flight and no frame overwrites a buffer the
// GPU still reads. Every call needs the ring's context current.
class QuadBufferRing {
  public:
    static constexpr int capacity = 3;
    static constexpr std::size_t minimumBytes = 131'072;
    // A fence that has not signalled after this long counts as a failed wait.
    static constexpr std::chrono::seconds fenceTimeout{5};

    struct Slot {
        GLuint buffer = 0;
        std::size_t length = 0;
        GLsync fence = nullptr;
    };

    explicit QuadBufferRing(QOpenGLExtraFunctions& gl) : gl_(gl) {}
    ~QuadBufferRing();
    QuadBufferRing(const QuadBufferRing&) = delete;
    QuadBufferRing& operator=(const QuadBufferRing&) = delete;

    // Waits until the buffer the next frame will use is free; false when the wait failed.
    bool waitForNext();
    // The next buffer, at least `length` bytes long; null when it cannot be made.
    Slot* take(std::size_t length);
    // Marks the slot as read by the commands issued so far; false when no fence could be made.
    bool fence(Slot& slot);
    // Frames whose fence has not signalled.
    int inFlight() const;
    // Waits for every fence; false when a wait failed.
    bool waitForIdle();
    // Waits, then deletes every buffer and fence.
    void clear();
    std::size_t memory() const;
    int size() const { return count_; }

  private:
    bool wait(Slot& slot);

    QOpenGLExtraFunctions& gl_;
    std::array<Slot, capacity> slots_{};
    int count_ = 0;
    int index_ = 0;
};

}  // namespace TermRender
