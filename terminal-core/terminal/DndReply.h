#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ReplyBuffer.h"

namespace zaririrovi {

// The error names OSC 72 answers carry.
enum class DndError : uint8_t { noEntry, io, invalid, permission };
std::string_view dndErrorName(DndError error) noexcept;  // "ENOENT", "EIO", "EINVAL", "EPERM"

// The OSC 72 messages the terminal sends for one incoming message, appended to one buffer that
// is written with one call once the message has been handled. Every message ends with BEL when
// the incoming one did, else with ESC "\".
class DndReply final {
  public:
    static constexpr size_t rawChunkSize = 4096;
    static constexpr size_t base64ChunkSize = 3072;  // 4096 characters once encoded
    static constexpr size_t inlineSize = 512;

    DndReply(ReplyBuilder& out, bool endedWithBel) noexcept : out_(out), bel_(endedWithBel) {}

    // ESC "]72;" metadata [":i=" id] TERM; the id part only when id is not 0.
    void message(std::string_view metadata, uint32_t id) noexcept;
    // One message per chunk: ESC "]72;" metadata [":i=" id] ":m=" (1 | 0) ";" chunk TERM, the
    // chunks raw or base64-encoded. An empty payload sends no message.
    void chunks(std::string_view metadata, uint32_t id, std::string_view payload,
                bool base64) noexcept;
    // An error: metadata "t=" type (E for drag-out errors, R for request errors) with ":x=",
    // ":y=" and ":Y=" when not 0, payload the error name, ":" and the text, raw, one chunk.
    void error(char type, int32_t x, int32_t y, int32_t Y, uint32_t id, DndError error,
               std::string_view text) noexcept;
    // The data of a dropped item: base64 chunks with metadata "t=r:x=" index, then the same
    // metadata once more without payload.
    void dropData(int32_t index, uint32_t id, std::string_view data) noexcept;

  private:
    void start(std::string_view metadata, uint32_t id) noexcept;
    void end() noexcept;

    ReplyBuilder& out_;
    bool bel_;
};

}  // namespace zaririrovi
