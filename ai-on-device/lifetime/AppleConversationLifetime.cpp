/*
 * Keeps a table of running tasks under one mutex and refuses a conversation with busy while it has
 * an entry or a close in progress. Work enters through registerWork and leaves through clear or at
 * the end of close. close waits with the lock released, so that a run whose task has ended can
 * still call clear.
 */
#include "ai-on-device/lifetime/AppleConversationLifetime.h"

#include <algorithm>

namespace VarekAIFoundationModels {

std::uint64_t AppleConversationLifetime::registerWork(
    const std::string& conversation, const std::function<OmbryAsync::Task()>& start) {
    std::lock_guard lock(mutex_);
    const bool running = std::any_of(active_.begin(), active_.end(), [&](const auto& entry) {
        return entry.second.conversation == conversation;
    });
    if (closing_.contains(conversation) || running) throw VarekAICore::AIError::busy();
    const auto id = nextID_++;
    // Spawning only queues the task on its own strand: nothing reaches the lock from inside.
    active_.emplace(id, Work{conversation, start()});
    return id;
}

void AppleConversationLifetime::clear(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    active_.erase(id);
}

std::size_t AppleConversationLifetime::activeCount() const {
    std::lock_guard lock(mutex_);
    return active_.size();
}

OmbryAsync::Awaitable<void> AppleConversationLifetime::close(std::string conversation,
                                                             std::function<void()> onClose) {
    std::vector<OmbryAsync::Task> works;
    {
        std::lock_guard lock(mutex_);
        // A count rather than a flag, since closes of one conversation can overlap: with two in
        // progress the first to finish brings 2 to 1, and work stays refused until the second is
        // done.
        ++closing_[conversation];
        onClose();
        for (const auto& [id, work] : active_) {
            if (work.conversation != conversation) continue;
            work.task.cancel();
            // The task is copied because clear may erase the entry once the lock is released.
            works.push_back(work.task);
        }
    }
    for (const auto& task : works) {
        auto ending = task.finished();
        co_await std::move(ending);
    }
    std::lock_guard lock(mutex_);
    // The second call drops a session that an operation checked in while the close waited.
    onClose();
    std::erase_if(active_,
                  [&](const auto& entry) { return entry.second.conversation == conversation; });
    if (--closing_[conversation] == 0) closing_.erase(conversation);
}

}  // namespace VarekAIFoundationModels
