// The reply decoders.
#include "OmbryLibrary/sftp/SFTPDecoders.h"

#include "OmbryLibrary/sftp/SFTPFailure.h"
#include "OmbryLibrary/sftp/SFTPReader.h"

namespace OmbryLibrary::SFTP {
namespace {

// A reader over the reply's body once its type is the expected one.
Reader expect(const SFTPReply& reply, PacketType type) {
    // The Reader is a view of reply.body, so the reply must outlive it.
    if (reply.type == static_cast<std::uint8_t>(type)) return Reader(reply.body);
    // An error STATUS throws inside checkStatus; a STATUS ok returns from it and falls through to
    // unexpected, as it carries no value to decode.
    if (reply.type == static_cast<std::uint8_t>(PacketType::status)) checkStatus(reply);
    throw Failure::unexpected(reply.type);
}

}  // namespace

void checkStatus(const SFTPReply& reply) {
    if (reply.type != static_cast<std::uint8_t>(PacketType::status))
        throw Failure::unexpected(reply.type);
    Reader reader(reply.body);
    // Read outside the try block: a body too short for the code is malformed, while a missing
    // message is tolerated below.
    const std::uint32_t code = reader.readUInt32();
    std::string message;
    try {
        message = reader.readString();
    } catch (const Failure&) {
        message.clear();
    }
    if (code != static_cast<std::uint32_t>(StatusCode::ok))
        throw Failure::status(code, std::move(message));
}

Bytes handle(const SFTPReply& reply) {
    // readBytes copies, so the handle stays usable after the reply is gone.
    return expect(reply, PacketType::handle).readBytes();
}

Bytes data(const SFTPReply& reply) {
    // At the end of a file the server sends STATUS eof instead of DATA, which arrives here as a
    // Failure whose isEndOfFile() is true.
    return expect(reply, PacketType::data).readBytes();
}

Attributes attributes(const SFTPReply& reply) {
    return expect(reply, PacketType::attrs).readAttributes();
}

std::vector<Entry> names(const SFTPReply& reply) {
    Reader reader = expect(reply, PacketType::name);
    const std::uint32_t count = reader.readUInt32();
    // Refused before any memory is set aside for the entries.
    if (count > maximumNameCount) throw Failure::malformed("name count");
    // For example, a count of 5000 with 120 bytes left reserves room for 10 entries, not 5000.
    std::vector<Entry> entries;
    // Each entry takes at least 12 bytes, so the body bounds what is reserved.
    entries.reserve(std::min<std::size_t>(count, reader.remaining() / 12));
    // When the body holds fewer entries than announced, a read throws and no partial list is
    // returned.
    for (std::uint32_t index = 0; index < count; ++index) {
        Entry entry;
        entry.name = reader.readString();
        entry.longName = reader.readString();
        entry.attributes = reader.readAttributes();
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace OmbryLibrary::SFTP
