/*
 * Formats clipboard replies as escape sequences, with mime, password and payload in base64 and the
 * id written as it stands. writeKittyClipboardReadData reuses one reply object for a whole
 * sequence, changing fields between calls, so a field left set appears in the following replies
 * too. The password and the terminator are set once and thus go into each of them.
 */
#include "stream/KittyClipboardReply.h"

#include <array>

#include "base/Base64Encoder.h"

namespace zaririrovi {
namespace {

constexpr std::string_view typeWords[] = {"read", "walias", "wdata", "write"};
// Indexed by the value of KittyClipboardStatus, so the order must match that enum.
constexpr std::string_view statusWords[] = {"DATA",  "DONE",   "EBUSY", "EFBIG", "EINVAL",
                                            "EIO",   "ENOSYS", "EPERM", "OK"};

void appendBase64(ReplyBuilder& out, std::string_view bytes) noexcept {
    std::array<char, 1024> encoded;
    // 1024 / 4 * 3 = 768 bytes, a multiple of 3, so no padding arises between pieces and their
    // encodings join into one valid text.
    constexpr size_t piece = encoded.size() / 4 * 3;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        base64Encode(reinterpret_cast<const uint8_t*>(part.data()), part.size(), encoded.data());
        out.append(std::string_view(encoded.data(), base64EncodedLength(part.size())));
    }
}

}  // namespace

void appendKittyClipboardReply(ReplyBuilder& out, const KittyClipboardReply& reply) noexcept {
    out.append("\x1b]5522;type=");
    out.append(typeWords[static_cast<size_t>(reply.type)]);
    out.append(":status=");
    out.append(statusWords[static_cast<size_t>(reply.status)]);
    if (reply.locPrimary) out.append(":loc=primary");
    if (!reply.id.empty()) {
        out.append(":id=");
        out.append(reply.id);
    }
    // Tests presence, not length: an empty mime still writes the field name with nothing after it.
    if (reply.mime) {
        out.append(":mime=");
        appendBase64(out, *reply.mime);
    }
    if (reply.password) {
        out.append(":pw=");
        appendBase64(out, *reply.password);
    }
    if (!reply.payload.empty()) {
        out.append(';');
        appendBase64(out, reply.payload);
    }
    out.append(reply.terminatedByBel ? "\x07" : "\x1b\\");
}

void writeKittyClipboardReadData(const KittyClipboardReadData& data, ReplyBuilder& out) noexcept {
    KittyClipboardReply reply;
    reply.type = KittyClipboardType::read;
    reply.password = data.password;
    reply.terminatedByBel = data.terminatedByBel;
    reply.status = KittyClipboardStatus::ok;
    reply.locPrimary = data.locPrimary;
    reply.id = data.id;
    appendKittyClipboardReply(out, reply);
    // The DATA replies carry neither loc nor id; the id comes back for DONE.
    reply.locPrimary = false;
    reply.id = {};
    reply.status = KittyClipboardStatus::data;
    if (data.listRequested) {
        std::array<char, kittyClipboardTypeListLimit + 1> list;
        size_t length = 0;
        for (std::string_view type : data.offeredTypes) {
            const size_t needed = type.size() + (length == 0 ? 0 : 1);
            // The extra 1 keeps room for the closing LF. The list ends at the first type that does
            // not fit, even if a shorter one follows.
            if (length + needed + 1 > kittyClipboardTypeListLimit) break;
            if (length != 0) list[length++] = ' ';
            type.copy(list.data() + length, type.size());
            length += type.size();
        }
        list[length++] = '\n';
        reply.mime = ".";
        reply.payload = std::string_view(list.data(), length);
        appendKittyClipboardReply(out, reply);
    }
    for (const ClipboardItem& item : data.items) {
        reply.mime = item.mimeType;
        for (size_t at = 0; at < item.data.size(); at += kittyClipboardDataPiece) {
            // An item of 10000 bytes gives pieces of 4096, 4096 and 1808, each encoded on its own
            // with its own padding. An empty item never enters the loop.
            reply.payload = item.data.substr(at, kittyClipboardDataPiece);
            appendKittyClipboardReply(out, reply);
        }
    }
    // Without these resets, DONE would repeat the last mime type and piece.
    reply.mime.reset();
    reply.payload = {};
    reply.status = KittyClipboardStatus::done;
    reply.id = data.id;
    appendKittyClipboardReply(out, reply);
}

}  // namespace zaririrovi
