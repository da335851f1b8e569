/*
 * Turns a signal into source events by waiting on an Asio signal_set that completes on the queue.
 * One arm starts one wait, which reports back through waitEnded.
 */
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

#include "platform/dispatch/SourceKinds.h"

namespace OmbryDispatch {
namespace {

class SignalSource final : public SourceCore {
public:
    SignalSource(std::shared_ptr<SerialQueue> queue, int signalNumber)
        : SourceCore(queue), signals_(queue->context(), signalNumber) {}

private:
    bool arm() override {
        auto self = std::static_pointer_cast<SignalSource>(shared_from_this());
        // Cancelling the wait completes it with an error, which counts as no event. The captured
        // self keeps the source alive until then.
        signals_.async_wait(
            [self](const std::error_code& error, int) { self->waitEnded(!error); });
        return true;
    }

    void disarm() override { signals_.cancel(); }

    void release() override {
        std::error_code ignored;
        signals_.clear(ignored);
    }

    asio::signal_set signals_;
};

}  // namespace

std::shared_ptr<SourceCore> makeSignalSource(std::shared_ptr<SerialQueue> queue, int signalNumber) {
    return std::make_shared<SignalSource>(std::move(queue), signalNumber);
}

}  // namespace OmbryDispatch
