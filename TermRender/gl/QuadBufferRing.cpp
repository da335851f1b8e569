/*
 * Hands out quad buffers in rotation. For each frame the caller takes a slot, issues the commands
 * that read it and then fences it; the fence is what makes a later take of the same slot wait. A
 * successful wait deletes the fence, so a slot without one is free, while a failed wait leaves it
 * in place to be waited for again.
 */
#include "TermRender/gl/QuadBufferRing.h"

#include <QOpenGLExtraFunctions>
#include <algorithm>

namespace TermRender {
namespace {

// Makes or replaces the slot's buffer with `length` bytes; false on failure.
bool allocate(QOpenGLExtraFunctions& gl, QuadBufferRing::Slot& slot, std::size_t length) {
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    if (slot.buffer == 0) gl.glGenBuffers(1, &slot.buffer);
    if (slot.buffer == 0) return false;
    gl.glBindBuffer(GL_ARRAY_BUFFER, slot.buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(length), nullptr, GL_STREAM_DRAW);
    if (gl.glGetError() != GL_NO_ERROR) {
        // The buffer's name is kept, but a length of 0 makes the next take that needs space
        // allocate again.
        slot.length = 0;
        return false;
    }
    slot.length = length;
    return true;
}

}  // namespace

QuadBufferRing::~QuadBufferRing() = default;

bool QuadBufferRing::wait(Slot& slot) {
    if (!slot.fence) return true;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(fenceTimeout).count();
    const GLenum status = gl_.glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, static_cast<GLuint64>(nanoseconds));
    // A timeout and a GL error both end here, with the fence kept.
    if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED) return false;
    gl_.glDeleteSync(slot.fence);
    slot.fence = nullptr;
    return true;
}

bool QuadBufferRing::waitForNext() {
    // Until the ring is full, take makes a new buffer, so there is nothing to wait for.
    if (count_ < capacity) return true;
    return wait(slots_[static_cast<std::size_t>((index_ + 1) % count_)]);
}

QuadBufferRing::Slot* QuadBufferRing::take(std::size_t length) {
    if (count_ < capacity) {
        // On failure count_ stays as it was, so the next take tries the same slot again and reuses
        // its name if one was made.
        if (!allocate(gl_, slots_[static_cast<std::size_t>(count_)], std::max(length, minimumBytes))) return nullptr;
        ++count_;
    }
    // Counting the new slot first makes the index land on it: the first three takes give 0, 1 and
    // 2, and the fourth returns to 0.
    index_ = (index_ + 1) % count_;
    Slot& slot = slots_[static_cast<std::size_t>(index_)];
    if (!wait(slot)) return nullptr;
    // Reallocation comes after the wait, when the GPU is done with the old contents. A need of
    // 200,000 bytes in a slot of 131,072 allocates 400,000.
    if (slot.length < length && !allocate(gl_, slot, 2 * length)) return nullptr;
    return &slot;
}

bool QuadBufferRing::fence(Slot& slot) {
    // Call this once per take: take leaves the slot without a fence, and a second call would
    // overwrite the first sync object undeleted.
    slot.fence = gl_.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!slot.fence) return false;
    // Without a flush the fence might never reach the GPU while the ring waits for it.
    gl_.glFlush();
    return true;
}

int QuadBufferRing::inFlight() const {
    int count = 0;
    for (int i = 0; i < count_; ++i) {
        const Slot& slot = slots_[static_cast<std::size_t>(i)];
        if (!slot.fence) continue;
        // Only asks, without waiting or deleting. The preset value makes a query that writes
        // nothing count as finished.
        GLint status = GL_SIGNALED;
        gl_.glGetSynciv(slot.fence, GL_SYNC_STATUS, 1, nullptr, &status);
        if (status != GL_SIGNALED) ++count;
    }
    return count;
}

bool QuadBufferRing::waitForIdle() {
    bool ok = true;
    // wait stands left of && so that every slot is waited for even after one has failed.
    for (int i = 0; i < count_; ++i) ok = wait(slots_[static_cast<std::size_t>(i)]) && ok;
    return ok;
}

void QuadBufferRing::clear() {
    waitForIdle();
    for (Slot& slot : slots_) {
        // Only fences whose wait failed are still here.
        if (slot.fence) gl_.glDeleteSync(slot.fence);
        if (slot.buffer != 0) gl_.glDeleteBuffers(1, &slot.buffer);
        slot = Slot{};
    }
    count_ = 0;
    index_ = 0;
}

std::size_t QuadBufferRing::memory() const {
    std::size_t total = 0;
    for (int i = 0; i < count_; ++i) total += slots_[static_cast<std::size_t>(i)].length;
    return total;
}

}  // namespace TermRender
