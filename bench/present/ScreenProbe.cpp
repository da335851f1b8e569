/*
 * Reads screen pixels over a separate X connection and times when a rectangle changes. arm() hands
 * the rectangle to the watch thread and blocks until the baseline is read, so a frame requested
 * afterwards is compared with the old picture. The thread then polls until a difference, the time
 * limit, disarm() or destruction. One mutex guards the shared state, and one condition variable
 * serves both directions, hence notify_all() and a predicate on each wait.
 */
#include "bench/present/ScreenProbe.h"

#include <pthread.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace PresentBench {
namespace {

// xcb allocates replies with malloc, so they are released with free; unique_ptr skips the deleter
// for a null reply.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

}  // namespace

ScreenReader::ScreenReader() {
    connection_ = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns a connection object even on failure, which still has to be
    // disconnected here because the destructor does not run after a throw.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("cannot reach the X display");
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    screenSize_ = {screen->width_in_pixels, screen->height_in_pixels};
}

ScreenReader::~ScreenReader() {
    xcb_disconnect(connection_);
}

QPoint ScreenReader::screenPosition(std::uint32_t window) {
    ReplyPointer<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    // A failed request gives (0, 0), the same as a window in the screen's corner.
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
}

std::vector<std::uint8_t> ScreenReader::pixels(const QRect& area) {
    ReplyPointer<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u),
        nullptr));
    if (!reply) return {};
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    return {data, data + xcb_get_image_data_length(reply.get())};
}

QImage ScreenReader::image(const QRect& area) {
    // A 24-bit screen's Z pixmap is 32 bits a pixel, rows unpadded: Qt's RGB32 layout.
    const std::vector<std::uint8_t> bytes = pixels(area);
    const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
    // Also catches a failed read, whose bytes are empty, and returns a null image. An area 80
    // pixels wide and 20 high must give 320 * 20 = 6400 bytes.
    if (bytes.size() != rowBytes * static_cast<std::size_t>(area.height())) return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    for (int row = 0; row < area.height(); ++row)
        std::memcpy(picture.scanLine(row), bytes.data() + rowBytes * row, rowBytes);
    return picture;
}

// thread_ is the last member, so the reader, lock and flags exist before run() starts using them.
VisibilityWatch::VisibilityWatch() : thread_([this] { run(); }) {
    pthread_getcpuclockid(thread_.native_handle(), &threadClock_);
}

VisibilityWatch::~VisibilityWatch() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Call it once the previous watch has ended or been disarmed. The callback must not call arm() or
// disarm(), since it runs with the lock held.
void VisibilityWatch::arm(const QRect& area, Changed changed) {
    std::unique_lock guard(lock_);
    area_ = area;
    changed_ = std::move(changed);
    baselineTaken_ = false;
    wake_.notify_all();
    wake_.wait(guard, [this] { return baselineTaken_; });
}

void VisibilityWatch::disarm() {
    std::unique_lock guard(lock_);
    area_.reset();
    wake_.wait(guard, [this] { return !polling_; });
}

double VisibilityWatch::cpuSeconds() const {
    timespec now{};
    clock_gettime(threadClock_, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void VisibilityWatch::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || (area_ && !polling_); });
        if (stopping_) return;
        const QRect area = *area_;
        polling_ = true;
        // Reads and sleeps happen unlocked, so that disarm() and the destructor can take the lock
        // meanwhile.
        guard.unlock();
        const std::vector<std::uint8_t> baseline = reader_.pixels(area);
        guard.lock();
        baselineTaken_ = true;
        wake_.notify_all();

        const auto deadline = Clock::now() + limit;
        std::optional<Clock::time_point> changedAt;
        bool cancelled = false;
        for (;;) {
            if (stopping_ || !area_) {
                cancelled = true;
                break;
            }
            guard.unlock();
            const bool differs = reader_.pixels(area) != baseline;
            // Taken after the read, so the reported time is when the changed pixels had arrived,
            // not when they were requested.
            const auto now = Clock::now();
            if (!differs && now < deadline) std::this_thread::sleep_for(pollInterval);
            guard.lock();
            // Stays empty on a timeout; a difference found by the last read still counts, even
            // past the deadline.
            if (differs) changedAt = now;
            if (differs || now >= deadline) break;
        }
        // Called with the lock held, so that disarm() returns only after it.
        if (!cancelled && changed_) changed_(changedAt);
        area_.reset();
        polling_ = false;
        wake_.notify_all();
    }
}

}  // namespace PresentBench
