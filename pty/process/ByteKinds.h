#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>

namespace TermPTY {

// Which bytes of a run, in order, were replies to the program's queries and which typed input:
// kept as lengths, so a writer can tell how many replies are among the bytes a reader has not
// taken yet (always the last ones written).
class ByteKinds final {
  public:
    void append(bool reply, std::size_t count) {
        if (count == 0) return;
        if (!runs_.empty() && runs_.back().reply == reply) {
            runs_.back().length += count;
        } else {
            runs_.push_back({reply, count});
        }
        total_ += count;
    }
    // Moves the first count bytes (at most all) to the end of `to`.
    void moveFront(std::size_t count, ByteKinds& to) {
        while (count > 0 && !runs_.empty()) {
            Run& front = runs_.front();
            const std::size_t taken = std::min(count, front.length);
            to.append(front.reply, taken);
            front.length -= taken;
            total_ -= taken;
            count -= taken;
            if (front.length == 0) runs_.pop_front();
        }
    }
    // Reply bytes among the last count bytes (bytes before the kept ones count as typed input).
    std::size_t repliesAmongLast(std::size_t count) const {
        std::size_t replies = 0;
        for (auto run = runs_.rbegin(); run != runs_.rend() && count > 0; ++run) {
            const std::size_t taken = std::min(count, run->length);
            if (run->reply) replies += taken;
            count -= taken;
        }
        return replies;
    }
    // Forgets the first bytes until at most `kept` remain.
    void keepLast(std::size_t kept) {
        while (total_ > kept && !runs_.empty()) {
            Run& front = runs_.front();
            const std::size_t dropped = std::min(total_ - kept, front.length);
            front.length -= dropped;
            total_ -= dropped;
            if (front.length == 0) runs_.pop_front();
        }
    }
    void clear() {
        runs_.clear();
        total_ = 0;
    }

  private:
    struct Run {
        bool reply;
        std::size_t length;
    };
    std::deque<Run> runs_;
    std::size_t total_ = 0;
};

}  // namespace TermPTY
