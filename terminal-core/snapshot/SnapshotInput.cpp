/*
 * Serves reads from the buffered bytes and goes to the stream only when none are left, so a read
 * can return fewer bytes than asked while more are still to come.
 */
#include "snapshot/SnapshotInput.h"

#include <algorithm>
#include <cstring>

namespace zaririrovi {

Result<size_t> SnapshotInput::read(std::span<std::byte> out) noexcept {
    if (out.empty()) {
        return size_t{0};
    }
    if (at_ == end_ && source_ != nullptr) {
        if (out.size() >= buffer_.size()) {
            // Large reads bypass the buffer.
            Result<size_t> got = source_->read(out);
            if (got) {
                // These bytes never enter the buffer, so the position moves without consume(),
                // which would also move at_.
                position_ += *got;
            }
            return got;
        }
        Result<size_t> got = source_->read(buffer_);
        if (!got) {
            return got;
        }
        at_ = 0;
        // Keeps end_ inside the buffer whatever count the source reports.
        end_ = std::min(*got, buffer_.size());
    }
    const size_t n = std::min(out.size(), end_ - at_);
    if (n != 0) {
        std::memcpy(out.data(), data_ + at_, n);
        consume(n);
    }
    return n;
}

}  // namespace zaririrovi
