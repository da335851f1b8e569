#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ai-core/receipts/AIExecutionReceipt.h"
#include "ai-core/runtime/AILocked.h"
#include "ai-core/runtime/AISingleFlight.h"
#include "platform/async/Async.h"
#include "platform/async/Clock.h"

namespace VarekAICore {

// Where a runner hands its receipts.
class AIReceiptSink {
  public:
    virtual ~AIReceiptSink() = default;
    virtual OmbryAsync::Awaitable<void> record(AIExecutionReceipt receipt) = 0;
};

// Keeps the newest receipts in memory. Invariant: never more than capacity (at least 1), oldest
// first.
class AIReceiptLog final : public AIReceiptSink {
  public:
    explicit AIReceiptLog(std::int64_t capacity)
        : capacity_(capacity < 1 ? 1 : static_cast<std::size_t>(capacity)) {}

    std::size_t capacity() const { return capacity_; }
    std::vector<AIExecutionReceipt> receipts() const {
        return receipts_.withLock([](auto& list) { return list; });
    }
    void append(AIExecutionReceipt receipt);
    OmbryAsync::Awaitable<void> record(AIExecutionReceipt receipt) override;

  private:
    const std::size_t capacity_;
    mutable AILocked<std::vector<AIExecutionReceipt>> receipts_;
};

// Hands receipts to a sink, one sink call at a time, dropping rather than piling up: at most 64
// pending deliveries, 250 ms per delivery, a 5 ms retry while another delivery holds the sink.
// Never fails and never holds a run much longer than the 250 ms.
class AIReceiptDelivery final {
  public:
    static constexpr std::int64_t maximumPending = 64;
    static constexpr OmbryAsync::Duration deliveryTimeout = std::chrono::milliseconds(250);
    static constexpr OmbryAsync::Duration retryInterval = std::chrono::milliseconds(5);

    AIReceiptDelivery(std::shared_ptr<AIReceiptSink> sink,
                      OmbryAsync::Clock& clock = OmbryAsync::continuousClock());

    // Returns when the receipt was dropped or its delivery has ended (delivered, timed out or
    // failed).
    OmbryAsync::Awaitable<void> enqueue(AIExecutionReceipt receipt);
    std::int64_t pending() const;

  private:
    struct Shared {
        Shared(std::shared_ptr<AIReceiptSink> s, OmbryAsync::Clock& c)
            : sink(std::move(s)),
              clock(c),
              flight(AISingleFlight::Policy::rejectWhileBusy, std::chrono::seconds(2), c) {}
        std::shared_ptr<AIReceiptSink> sink;
        OmbryAsync::Clock& clock;
        AISingleFlight flight;
        AILocked<std::int64_t> pending{0};
    };
    static OmbryAsync::Awaitable<void> deliver(std::shared_ptr<Shared> shared,
                                               AIExecutionReceipt receipt);
    static OmbryAsync::Awaitable<void> deliveryLoop(std::shared_ptr<Shared> shared,
                                                    AIExecutionReceipt receipt);

    std::shared_ptr<Shared> shared_;
};

}  // namespace VarekAICore
