/*
 * Checks sessions out to a turn and back in afterwards, with one mutex over the map of entries and
 * the list that gives their order. take removes what it returns, so a second turn cannot get the
 * same session, and checkIn stores it again with the longer history. Both containers change
 * together in store and dropLocked, which are entered with the lock held.
 */
#include "ai-on-device/lifetime/AppleSessionCache.h"

#include <algorithm>

namespace VarekAIFoundationModels {

std::optional<AppleSessionCache::Entry> AppleSessionCache::take(
    const std::string& conversation, const std::string& key,
    const std::vector<VarekAICore::AIMessage>& history) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(conversation);
    if (found == entries_.end()) return std::nullopt;
    if (found->second.key != key || found->second.history != history) return std::nullopt;
    if (found->second.session->isResponding()) return std::nullopt;
    Entry entry = std::move(found->second);
    // Erases the moved-from entry and its place in the order, which the move alone would leave
    // behind.
    dropLocked(conversation);
    return entry;
}

bool AppleSessionCache::contains(const std::string& conversation) const {
    std::lock_guard lock(mutex_);
    return entries_.contains(conversation);
}

void AppleSessionCache::remove(const std::string& conversation) {
    std::lock_guard lock(mutex_);
    dropLocked(conversation);
}

void AppleSessionCache::insertIfAbsent(
    const std::string& conversation, const std::string& key,
    std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session) {
    std::lock_guard lock(mutex_);
    if (entries_.contains(conversation)) return;
    store(conversation, Entry{key, {}, std::move(session), nullptr});
}

void AppleSessionCache::checkIn(CheckIn turn, const VarekAICore::AIModelResponse& response) {
    if (!turn.cacheable || !response.toolCalls.empty()) return;
    auto history = std::move(turn.history);
    history.push_back(std::move(turn.lastUserMessage));
    history.insert(history.end(), response.inSessionToolMessages.begin(),
                   response.inSessionToolMessages.end());
    history.push_back(VarekAICore::AIMessage::assistant(response.text, {}));
    // Taken only now, since the history above is built from the turn's own data.
    std::lock_guard lock(mutex_);
    store(turn.conversation, Entry{std::move(turn.key), std::move(history), std::move(turn.session),
                                   std::move(turn.tools)});
}

std::vector<std::string> AppleSessionCache::order() const {
    std::lock_guard lock(mutex_);
    return order_;
}

void AppleSessionCache::store(const std::string& conversation, Entry entry) {
    entries_.insert_or_assign(conversation, std::move(entry));
    // Removing the id first keeps it in the list once and makes it the newest: with A, B, C, D
    // stored, storing A again gives B, C, D, A, and storing E then evicts B.
    std::erase(order_, conversation);
    order_.push_back(conversation);
    while (order_.size() > capacity) {
        entries_.erase(order_.front());
        order_.erase(order_.begin());
    }
}

void AppleSessionCache::dropLocked(const std::string& conversation) {
    entries_.erase(conversation);
    std::erase(order_, conversation);
}

}  // namespace VarekAIFoundationModels
