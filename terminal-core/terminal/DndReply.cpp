/*
 * Builds outgoing OSC 72 messages by appending them to the caller's buffer; nothing is sent from
 * here. Each message is opened by start and closed by end, and several may follow one another in
 * the same buffer.
 */
#include "terminal/DndReply.h"

#include <algorithm>

#include "base/Base64Encoder.h"

namespace zaririrovi {

std::string_view dndErrorName(DndError error) noexcept {
    switch (error) {
        case DndError::noEntry:
            return "ENOENT";
        case DndError::io:
            return "EIO";
        case DndError::invalid:
            return "EINVAL";
        case DndError::permission:
            return "EPERM";
    }
    return "EIO";
}

void DndReply::start(std::string_view metadata, uint32_t id) noexcept {
    out_.append("\x1b]72;");
    out_.append(metadata);
    if (id != 0) {
        out_.append(":i=");
        out_.appendDecimal(id);
    }
}

void DndReply::end() noexcept {
    out_.append(bel_ ? std::string_view("\x07") : "\x1b\\");
}

void DndReply::message(std::string_view metadata, uint32_t id) noexcept {
    start(metadata, id);
    end();
}

void DndReply::chunks(std::string_view metadata, uint32_t id, std::string_view payload,
                      bool base64) noexcept {
    // 3072 is a multiple of 3, so full chunks encode to 4096 characters without padding, which
    // also fills the encoded array exactly. A payload of 7000 bytes goes out as 3072, 3072 and 856
    // bytes, with m=1, m=1 and m=0.
    const size_t chunkSize = base64 ? base64ChunkSize : rawChunkSize;
    char encoded[base64EncodedLength(base64ChunkSize)];
    for (size_t pos = 0; pos < payload.size(); pos += chunkSize) {
        const size_t length = std::min(chunkSize, payload.size() - pos);
        start(metadata, id);
        out_.append(pos + length < payload.size() ? ":m=1;" : ":m=0;");
        if (base64) {
            base64Encode(reinterpret_cast<const uint8_t*>(payload.data() + pos), length, encoded);
            out_.append(std::string_view(encoded, base64EncodedLength(length)));
        } else {
            out_.append(payload.substr(pos, length));
        }
        end();
    }
}

void DndReply::error(char type, int32_t x, int32_t y, int32_t Y, uint32_t id, DndError error,
                     std::string_view text) noexcept {
    // The longest metadata is "t=" with its letter and three coordinates of up to 14 characters,
    // 45 in all.
    ReplyBuffer<64> metadata;
    metadata.append("t=");
    metadata.append(type);
    const std::pair<std::string_view, int32_t> coordinates[] = {{":x=", x}, {":y=", y}, {":Y=", Y}};
    for (const auto& [key, value] : coordinates) {
        // A coordinate of 0 can be left out because absent keys are read as 0.
        if (value == 0) continue;
        metadata.append(key);
        metadata.appendSignedDecimal(value);
    }
    start(metadata.view(), id);
    out_.append(":m=0;");
    out_.append(dndErrorName(error));
    out_.append(':');
    out_.append(text);
    end();
}

void DndReply::dropData(int32_t index, uint32_t id, std::string_view data) noexcept {
    ReplyBuffer<32> metadata;
    metadata.append("t=r:x=");
    metadata.appendSignedDecimal(index);
    chunks(metadata.view(), id, data, true);
    // This closing message has no m key and no payload, which sets it apart from the data chunks.
    // For empty data it is the only message sent.
    message(metadata.view(), id);
}

}  // namespace zaririrovi
