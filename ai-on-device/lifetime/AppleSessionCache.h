// Idle platform sessions kept between the turns of a conversation: at most one per conversation
// and at most `capacity` in all, the least recently stored dropped first. A session in use is
// never in the cache. Shared by every copy of a model.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ai-core/model/AIMessage.h"
#include "ai-core/model/AIModelResponse.h"
#include "ai-on-device/tools/ToolContextBox.h"
#include "platform/foundation_models/LanguageModelSession.h"

namespace VarekAIFoundationModels {

class AppleSessionCache final {
  public:
    static constexpr std::size_t capacity = 4;

    struct Entry {
        // The composed instructions, U+0003, then the tool signature: reuse needs the same key.
        std::string key;
        std::vector<VarekAICore::AIMessage> history;  // what the session has seen, oldest first
        std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session;
        std::shared_ptr<ToolContextBox> tools;  // absent for a prewarmed session
    };

    // What a finished turn offers back.
    struct CheckIn {
        std::string conversation;
        std::string key;
        std::vector<VarekAICore::AIMessage> history;
        VarekAICore::AIMessage lastUserMessage;
        std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session;
        std::shared_ptr<ToolContextBox> tools;
        bool cacheable = false;
    };

    // Checks the conversation's session out when its key and history match and it is not
    // responding; otherwise none, and the entry stays.
    std::optional<Entry> take(const std::string& conversation, const std::string& key,
                              const std::vector<VarekAICore::AIMessage>& history);
    bool contains(const std::string& conversation) const;
    void remove(const std::string& conversation);
    // Stores a prewarmed session with an empty history, unless the conversation has one.
    void insertIfAbsent(const std::string& conversation, const std::string& key,
                        std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session);
    // Keeps the turn's session for the next turn, when the turn is cacheable and handed no tool
    // calls back; its history grows by the user message, the in-session tool exchanges and the
    // answer.
    void checkIn(CheckIn turn, const VarekAICore::AIModelResponse& response);

    // Conversation ids, least recently stored first, for tests.
    std::vector<std::string> order() const;

  private:
    // The caller holds mutex_.
    void store(const std::string& conversation, Entry entry);
    void dropLocked(const std::string& conversation);

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // guarded by mutex_
    std::vector<std::string> order_;        // guarded by mutex_; keys of entries_, oldest first
};

}  // namespace VarekAIFoundationModels
