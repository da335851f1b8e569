// A password request: its one ending and the hand-over of the answer.
#include "VarekSecurity/auth/PasswordPrompt.h"

namespace VarekSecurity {

// The caller must hold the lock. The first ending wins; it unlocks before notifying and before
// running the dismissal, so a host callback can call back into this request without deadlock.
bool PasswordRequest::end(End how, std::unique_lock<std::mutex>& lock) {
    if (end_ != End::pending) return false;
    end_ = how;
    // Only a dismissal runs the host's callback; after an answer or a cancel it is dropped unused.
    auto dismissal = how == End::dismissed ? std::exchange(dismissal_, nullptr) : nullptr;
    dismissal_ = nullptr;
    lock.unlock();
    ended_.notify_all();
    if (dismissal) dismissal();
    return true;
}

bool PasswordRequest::answer(std::string_view password) {
    std::unique_lock lock(mutex_);
    // Tested before the answer is stored, so a late call cannot replace one already accepted.
    if (end_ != End::pending) return false;
    // Exactly 512 bytes still pass; 513 end the request with nothing stored.
    if (password.size() > maxAnswerBytes) return end(End::tooLong, lock);
    answer_.assign(password.begin(), password.end());
    return end(End::answered, lock);
}

bool PasswordRequest::cancel() {
    std::unique_lock lock(mutex_);
    return end(End::canceled, lock);
}

bool PasswordRequest::dismiss() {
    std::unique_lock lock(mutex_);
    return end(End::dismissed, lock);
}

void PasswordRequest::onDismiss(std::function<void()> dismissal) {
    std::unique_lock lock(mutex_);
    // Run outside the lock, for the same reason as in end.
    if (end_ == End::dismissed) {
        lock.unlock();
        if (dismissal) dismissal();
        return;
    }
    if (end_ == End::pending) dismissal_ = std::move(dismissal);
}

PasswordRequest::End PasswordRequest::wait(OmbryCrypto::SecretBytes& answer) {
    std::unique_lock lock(mutex_);
    // The predicate also covers a request that ended before the wait began, so no wake-up is
    // missed.
    ended_.wait(lock, [this] { return end_ != End::pending; });
    answer = std::move(answer_);
    answer_.clear();
    return end_;
}

}  // namespace VarekSecurity
