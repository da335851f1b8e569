#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <cerrno>
#include <system_error>

#include "platform/dispatch/SourceKinds.h"

namespace OmbryDispatch {
namespace {

// Watches a descriptor it owns (a duplicate of the caller's, or a process descriptor) for
// readiness. Asio's reactor is edge-triggered, so readiness is checked with poll before each
// wait; the queue runs the reactor only between work items, so no edge is lost in between.
class DescriptorSource final : public SourceCore {
public:
    DescriptorSource(std::shared_ptr<SerialQueue> queue, int ownedFd, Readiness readiness)
        : SourceCore(queue), descriptor_(queue->context(), ownedFd), readiness_(readiness) {}

private:
    bool levelReady() override {
        if (!descriptor_.is_open()) return false;
        pollfd entry{descriptor_.native_handle(),
                     static_cast<short>(readiness_ == Readiness::readable ? POLLIN : POLLOUT), 0};
        int result;
        do {
            result = ::poll(&entry, 1, 0);
        } while (result < 0 && errno == EINTR);
        return result > 0 && entry.revents != 0;
    }

    bool arm() override {
        auto self = std::static_pointer_cast<DescriptorSource>(shared_from_this());
        auto type = readiness_ == Readiness::readable ? asio::posix::descriptor_base::wait_read
                                                      : asio::posix::descriptor_base::wait_write;
        descriptor_.async_wait(type, [self](const std::error_code&) { self->waitEnded(false); });
        return true;
    }

    void disarm() override { descriptor_.cancel(); }

    void release() override {
        std::error_code ignored;
        descriptor_.close(ignored);
    }

    asio::posix::stream_descriptor descriptor_;
    Readiness readiness_;
};

int duplicate(int fd) {
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) throw std::system_error(errno, std::generic_category(), "dup");
    return copy;
}

}  // namespace

std::shared_ptr<SourceCore> makeDescriptorSource(std::shared_ptr<SerialQueue> queue, int fd,
                                                 Readiness readiness) {
    int copy = duplicate(fd);
    try {
        return std::make_shared<DescriptorSource>(std::move(queue), copy, readiness);
    } catch (...) {
        ::close(copy);
        throw;
    }
}

std::shared_ptr<SourceCore> makeProcessExitSource(std::shared_ptr<SerialQueue> queue, pid_t pid) {
    // A process descriptor becomes readable once the process has ended.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) throw std::system_error(errno, std::generic_category(), "pidfd_open");
    ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    try {
        return std::make_shared<DescriptorSource>(std::move(queue), pidfd, Readiness::readable);
    } catch (...) {
        ::close(pidfd);
        throw;
    }
}

}  // namespace OmbryDispatch
