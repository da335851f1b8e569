#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <string_view>

#include "platform/crypto/SecretBytes.h"

namespace VarekSecurity {

// One question of an owner check to the person at the machine: the reason, the
// authentication module's own message and the account. It ends exactly once: answered,
// cancelled by the person, or dismissed because the check was cancelled.
class PasswordRequest final {
  public:
    // The longest answer an authentication module accepts (PAM_MAX_RESP_SIZE).
    static constexpr std::size_t maxAnswerBytes = 512;

    enum class End { pending, answered, canceled, dismissed, tooLong };

    struct Content {
        std::string reason;
        std::string message;
        std::string account;
        bool echoesInput = false;
    };

    explicit PasswordRequest(Content content) : content_(std::move(content)) {}

    const Content& content() const { return content_; }

    // From the host. The answer is copied into memory that is wiped when released; an answer
    // longer than maxAnswerBytes ends the request as tooLong. False when it had ended already.
    bool answer(std::string_view password);
    bool cancel();
    // What closes the host's prompt when the request is dismissed; runs at once when it has
    // been dismissed already.
    void onDismiss(std::function<void()> dismissal);

    // From the conversation.
    bool dismiss();
    // Waits for the end; the answer is moved out (and wiped here) when it was answered.
    End wait(OmbryCrypto::SecretBytes& answer);

  private:
    bool end(End how, std::unique_lock<std::mutex>& lock);

    const Content content_;
    std::mutex mutex_;
    std::condition_variable ended_;
    End end_ = End::pending;
    OmbryCrypto::SecretBytes answer_;
    std::function<void()> dismissal_;
};

// The host's prompt for the owner's password. present is called on the authentication's own
// background thread and must not wait for the person: it hands the request to the host's
// interface, which answers or cancels it later and closes itself when told it was dismissed.
class PasswordPrompt {
  public:
    virtual ~PasswordPrompt() = default;
    virtual void present(std::shared_ptr<PasswordRequest> request) = 0;
};

}  // namespace VarekSecurity
