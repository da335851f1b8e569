// The transfer queue's items and jobs: enqueue, scheduling, progress, the end of a run, pause,
// resume, cancel and clear.
#include "OmbryLibrary/sftp/TransferQueue.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "OmbryLibrary/process/DescribeError.h"
#include "OmbryLibrary/sftp/TransferNames.h"

namespace OmbryLibrary {

using Kind = TransferItem::State::Kind;

// The latest position of one run; reports are coalesced so that at most one waits on the main
// queue at a time.
struct TransferQueue::Progress {
    std::atomic<std::uint64_t> latest = 0;
    std::atomic<bool> posted = false;
};

TransferQueue::TransferQueue(MainQueue mainQueue, Worker worker)
    : mainQueue_(std::move(mainQueue)), worker_(std::move(worker)) {
    if (!worker_)
        worker_ = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
}

std::shared_ptr<TransferQueue> TransferQueue::make(MainQueue mainQueue, Worker worker) {
    return std::make_shared<TransferQueue>(std::move(mainQueue), std::move(worker));
}

const TransferItem* TransferQueue::item(const VarekAICore::UUID& id) const {
    const auto found =
        std::find_if(items_.begin(), items_.end(), [&](const auto& each) { return each.id == id; });
    return found == items_.end() ? nullptr : &*found;
}

TransferItem* TransferQueue::find(const VarekAICore::UUID& id) {
    return const_cast<TransferItem*>(std::as_const(*this).item(id));
}

void TransferQueue::changed() {
    if (onChange_) onChange_();
}

VarekAICore::UUID TransferQueue::enqueue(TransferItem item, Connect connect,
                                         std::function<void()> onSuccess) {
    const auto id = item.id;
    if (find(id)) return id;
    items_.push_back(std::move(item));
    jobs_[id] = Job{std::move(connect), std::move(onSuccess)};
    changed();
    schedule();
    return id;
}

VarekAICore::UUID TransferQueue::enqueue(TransferItem item,
                                         std::shared_ptr<TransferBackend> backend) {
    return enqueue(std::move(item),
                   [backend](Connected connected) { connected(backend, nullptr); });
}

void TransferQueue::schedule() {
    while (static_cast<int>(runs_.size()) < maxConcurrent_) {
        const auto next = std::find_if(items_.begin(), items_.end(), [&](const auto& each) {
            return each.state.kind == Kind::queued && !runs_.contains(each.id);
        });
        if (next == items_.end()) break;
        next->state = TransferItem::State::of(Kind::running);
        start(*next);
    }
    changed();
}

void TransferQueue::start(const TransferItem& item) {
    const auto flag = std::make_shared<StopFlag>();
    runs_[item.id] = flag;
    const Job job = jobs_.at(item.id);
    const auto policy = conflictPolicy_;
    const auto unsizedLimit = unsizedDownloadLimit_;
    const auto id = item.id;
    std::weak_ptr<TransferQueue> weak = weak_from_this();
    job.connect([weak, item, flag, policy, unsizedLimit, id](
                    std::shared_ptr<TransferBackend> backend, std::exception_ptr error) {
        const auto queue = weak.lock();
        if (!queue) return;
        if (!backend) {
            queue->finish(
                id, {std::nullopt,
                     error ? error : std::make_exception_ptr(std::runtime_error("No host."))});
            return;
        }
        const auto progress = std::make_shared<Progress>();
        queue->worker_(
            [weak, item, flag, policy, unsizedLimit, id, backend, progress,
             mainQueue = queue->mainQueue_] {
                const auto report = [weak, id, flag, progress, mainQueue](std::uint64_t position) {
                    progress->latest = position;
                    if (progress->posted.exchange(true)) return;
                    mainQueue([weak, id, flag, progress] {
                        progress->posted = false;
                        if (const auto queue = weak.lock())
                            queue->record(id, progress->latest, flag);
                    });
                };
                RunOutcome outcome;
                try {
                    outcome.item = perform(item, *backend, policy, *flag, report, unsizedLimit);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                mainQueue([weak, id, outcome = std::move(outcome)]() mutable {
                    if (const auto queue = weak.lock()) queue->finish(id, std::move(outcome));
                });
            });
    });
}

void TransferQueue::record(const VarekAICore::UUID& id, std::uint64_t transferred,
                           const std::shared_ptr<StopFlag>& flag) {
    const auto run = runs_.find(id);
    if (run == runs_.end() || run->second != flag) return;
    auto* item = find(id);
    if (!item || item->state.kind != Kind::running) return;
    item->transferred = transferred;
    changed();
}

void TransferQueue::finish(const VarekAICore::UUID& id, RunOutcome outcome) {
    runs_.erase(id);
    auto* item = find(id);
    if (!item) return;
    const auto kind = item->state.kind;
    if (kind == Kind::queued || kind == Kind::paused || kind == Kind::cancelled) {
        schedule();
        return;
    }
    if (outcome.error) {
        item->state = TransferItem::State::failed(describeError(outcome.error));
    } else {
        *item = std::move(*outcome.item);
        const auto job = jobs_.extract(id);
        if (!job.empty() && job.mapped().onSuccess) job.mapped().onSuccess();
    }
    changed();
    schedule();
}

bool TransferQueue::stopRun(const VarekAICore::UUID& id) {
    const auto run = runs_.find(id);
    return run == runs_.end() || run->second->stop();
}

void TransferQueue::pause(const VarekAICore::UUID& id) {
    auto* item = find(id);
    if (!item || (item->state.kind != Kind::queued && item->state.kind != Kind::running)) return;
    if (!stopRun(id)) return;
    item->state = TransferItem::State::of(Kind::paused);
    schedule();
}

void TransferQueue::cancel(const VarekAICore::UUID& id) {
    auto* item = find(id);
    if (!item) return;
    const auto kind = item->state.kind;
    if (kind != Kind::queued && kind != Kind::running && kind != Kind::paused &&
        kind != Kind::verifying)
        return;
    if (!stopRun(id)) return;
    item->state = TransferItem::State::of(Kind::cancelled);
    schedule();
}

void TransferQueue::resume(const VarekAICore::UUID& id) {
    auto* item = find(id);
    if (!item) return;
    const auto kind = item->state.kind;
    if (kind != Kind::paused && kind != Kind::cancelled && kind != Kind::failed) return;
    item->state = TransferItem::State::of(Kind::queued);
    changed();
    schedule();
}

void TransferQueue::clearFinished() {
    const auto cleared = [&](const TransferItem& each) {
        return (each.state.kind == Kind::done || each.state.kind == Kind::cancelled) &&
               !runs_.contains(each.id);
    };
    for (const auto& each : items_) {
        if (!cleared(each)) continue;
        if (each.state.kind == Kind::cancelled &&
            each.direction == TransferItem::Direction::download)
            ::unlink(TransferNames::partialURL(each).c_str());
        jobs_.erase(each.id);
    }
    std::erase_if(items_, cleared);
    changed();
}

}  // namespace OmbryLibrary
