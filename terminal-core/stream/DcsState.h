#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "base/ReplySink.h"
#include "parser/Parser.h"
#include "reply/DecrqssReply.h"

namespace zaririrovi {

// How a device control string ended: with ESC (the start of ST), or cancelled by CAN or SUB.
enum class DcsEnd : uint8_t { terminated, cancelled };

// The parser leaves a DCS string only for ESC (to `escape`) or for CAN and SUB (to `ground`);
// the unhook action is produced after the new state is stored, so the state the parser is in
// while the unhook is dispatched tells the two apart.
constexpr DcsEnd dcsEndForParserState(Parser::State stateAfterUnhook) noexcept {
    return stateAfterUnhook == Parser::State::ground ? DcsEnd::cancelled : DcsEnd::terminated;
}

// What the stream keeps of a device control string between its hook, puts and unhook: which
// request it is (XTGETTCAP, DECRQSS, or one that is ignored) and the request's bytes. The
// unhook answers the request; a string cancelled by CAN or SUB is dropped without an answer.
class DcsState final {
  public:
    enum class Kind : uint8_t { none = 0, ignore = 1, xtgettcap = 2, decrqss = 3 };

    // The largest XTGETTCAP request collected, in bytes.
    static constexpr uint64_t defaultLimit = 0x100000;
    // The first XTGETTCAP collection block; it doubles up to the limit.
    static constexpr size_t initialCapacity = 128;
    static constexpr size_t maxDecrqssBytes = 2;

    explicit DcsState(uint64_t limit = defaultLimit) noexcept : limit_(limit) {}
    ~DcsState() { releaseList(); }
    DcsState(const DcsState&) = delete;
    DcsState& operator=(const DcsState&) = delete;

    // dcs_hook: decides the request from the intermediates and final byte (parameters are not
    // looked at). `allocator` is where an XTGETTCAP request's bytes are collected (the active
    // screen's allocator).
    void hook(const Parser::Dcs& dcs, Allocator& allocator) noexcept;
    // dcs_put: one byte of the string.
    void put(uint8_t byte) noexcept;
    // dcs_unhook: answers a terminated request through `reply` and returns to kind none.
    // `terminalName` answers TN; `settings` answers DECRQSS.
    void unhook(DcsEnd end, const ReplySink& reply, std::string_view terminalName,
                const DecrqssSettings& settings) noexcept;

    Kind kind() const noexcept { return kind_; }
    uint64_t limit() const noexcept { return limit_; }
    // The bytes collected so far (XTGETTCAP) or the request bytes (DECRQSS).
    std::string_view collected() const noexcept;

  private:
    void fail(CoreError error) noexcept;
    void releaseList() noexcept;
    Status grow() noexcept;

    // XTGETTCAP: the collection list and the allocator it came from.
    Allocator* allocator_ = nullptr;
    uint8_t* bytes_ = nullptr;
    size_t capacity_ = 0;
    size_t length_ = 0;
    // DECRQSS: up to two request bytes; a longer request is no setting the terminal knows.
    uint8_t request_[maxDecrqssBytes] = {0, 0};
    uint8_t requestCount_ = 0;
    bool requestTooLong_ = false;
    Kind kind_ = Kind::none;
    uint64_t limit_;
};

}  // namespace zaririrovi
