/*
 * Turns frames into their wire bytes and into readable text. payloadOf maps each frame to its
 * kind, its fixed big-endian fields and a reference to its variable bytes; encode and the stream
 * operator both build on that. encode lets lengthFitsKind judge the payload before it writes the
 * header and copies the two parts behind it. appendOutput later grows an already encoded output
 * frame in place.
 */
#include "pty/wire/SessionDaemonWire.h"

#include <cstring>
#include <ostream>

namespace TermPTY::SessionDaemonWire {

namespace {

// Shifts make the result independent of the host's byte order: 0x1234 is stored as 12 34.
void storeBigEndian16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

void storeBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// The high half goes first, so the value 1 becomes seven zero bytes followed by 01.
void storeBigEndian64(std::uint8_t* out, std::uint64_t value) {
    storeBigEndian32(out, static_cast<std::uint32_t>(value >> 32));
    storeBigEndian32(out + 4, static_cast<std::uint32_t>(value));
}

// The payload of a frame and its kind: the fixed fields built here, followed by the bytes of the
// byte cases, referenced.
struct Payload {
    // bytes points into the frame and owns nothing, so the frame must outlive the Payload. It
    // stays null for kinds without variable bytes, which is different from pointing at an empty
    // vector. fixed has room for the reply prefix, and fixedLength says how much of it is in use.
    Kind kind;
    const Bytes* bytes = nullptr;
    std::array<std::uint8_t, replyPrefixLength> fixed{};
    std::size_t fixedLength = 0;

    std::span<const std::uint8_t> fixedView() const { return {fixed.data(), fixedLength}; }
    std::size_t length() const { return fixedLength + (bytes ? bytes->size() : 0); }
};

Payload payloadOf(const Frame& frame) {
    return std::visit(
        [](const auto& value) -> Payload {
            using Case = std::decay_t<decltype(value)>;
            Payload payload{};
            if constexpr (std::is_same_v<Case, Frame::Input>) {
                payload = {Kind::input, &value.bytes};
            } else if constexpr (std::is_same_v<Case, Frame::Reply>) {
                // This assignment replaces the whole Payload, fixed included, so it must come
                // before the fields are stored. The three fields take bytes 0 to 23, and the
                // reply's own bytes follow them on the wire.
                payload = {Kind::reply, &value.bytes};
                storeBigEndian64(&payload.fixed[0], value.outputPosition);
                storeBigEndian64(&payload.fixed[8], value.command);
                storeBigEndian64(&payload.fixed[16], value.outputLength);
                payload.fixedLength = replyPrefixLength;
            } else if constexpr (std::is_same_v<Case, Frame::Parsed>) {
                payload.kind = Kind::parsed;
                storeBigEndian64(&payload.fixed[0], value.outputPosition);
                storeBigEndian64(&payload.fixed[8], value.commandsEndedThrough);
                payload.fixedLength = parsedLength;
            } else if constexpr (std::is_same_v<Case, Frame::Output>) {
                payload = {Kind::output, &value.bytes};
            } else if constexpr (std::is_same_v<Case, Frame::Hello>) {
                payload = {Kind::hello, &value.capability};
            } else if constexpr (std::is_same_v<Case, Frame::Resize>) {
                payload.kind = Kind::resize;
                storeBigEndian16(&payload.fixed[0], value.size.cols);
                storeBigEndian16(&payload.fixed[2], value.size.rows);
                storeBigEndian16(&payload.fixed[4], value.size.widthPx);
                storeBigEndian16(&payload.fixed[6], value.size.heightPx);
                payload.fixedLength = resizeLength;
            } else if constexpr (std::is_same_v<Case, Frame::Exit>) {
                payload.kind = Kind::exit;
                // The cast works modulo 2^32, so a status of -1 goes out as FF FF FF FF.
                storeBigEndian32(payload.fixed.data(), static_cast<std::uint32_t>(value.status));
                payload.fixedLength = statusLength;
            } else if constexpr (std::is_same_v<Case, Frame::ExitObservationFailure>) {
                payload.kind = Kind::exitObservationFailure;
                storeBigEndian32(payload.fixed.data(), static_cast<std::uint32_t>(value.code));
                payload.fixedLength = statusLength;
            } else if constexpr (std::is_same_v<Case, Frame::OutputEnded>) {
                payload.kind = Kind::outputEnded;
            } else if constexpr (std::is_same_v<Case, Frame::HelloAccepted>) {
                payload.kind = Kind::helloAccepted;
            } else if constexpr (std::is_same_v<Case, Frame::Detach>) {
                payload.kind = Kind::detach;
            } else {
                // A new alternative without a branch of its own fails to compile here instead of
                // being sent as detached.
                static_assert(std::is_same_v<Case, Frame::Detached>);
                payload.kind = Kind::detached;
            }
            return payload;
        },
        frame.value);
}

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::input:
            return "input";
        case Kind::output:
            return "output";
        case Kind::resize:
            return "resize";
        case Kind::outputEnded:
            return "outputEnded";
        case Kind::exit:
            return "exit";
        case Kind::exitObservationFailure:
            return "exitObservationFailure";
        case Kind::hello:
            return "hello";
        case Kind::helloAccepted:
            return "helloAccepted";
        case Kind::detach:
            return "detach";
        case Kind::detached:
            return "detached";
        case Kind::reply:
            return "reply";
        case Kind::parsed:
            return "parsed";
    }
    // Reached only by a Kind value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new kind is not named.
    return "unknown";
}

}  // namespace

// Judges the whole payload, without the header. For a reply the prefix counts towards
// maximumDataLength, so its own bytes may number at most maximumDataLength - replyPrefixLength.
// The kinds without fields accept only length 0, and a value that is no enumerator fits no length.
bool lengthFitsKind(Kind kind, std::size_t length) {
    switch (kind) {
        case Kind::input:
        case Kind::output:
            return length <= maximumDataLength;
        case Kind::reply:
            return length >= replyPrefixLength && length <= maximumDataLength;
        case Kind::parsed:
            return length == parsedLength;
        case Kind::resize:
            return length == resizeLength;
        case Kind::exit:
        case Kind::exitObservationFailure:
            return length == statusLength;
        case Kind::hello:
            return length == helloLength;
        case Kind::outputEnded:
        case Kind::helloAccepted:
        case Kind::detach:
        case Kind::detached:
            return length == 0;
    }
    return false;
}

Kind Frame::kind() const {
    // In the order of Frame::Value's alternatives.
    static constexpr std::array<Kind, std::variant_size_v<Value>> kinds = {
        Kind::input,
        Kind::output,
        Kind::resize,
        Kind::exit,
        Kind::exitObservationFailure,
        Kind::hello,
        Kind::outputEnded,
        Kind::helloAccepted,
        Kind::detach,
        Kind::detached,
        Kind::reply,
        Kind::parsed};
    // The index picks the entry, so the table must change together with the variant. The array
    // size rejects surplus entries at compile time, but a forgotten one would be zero-filled and a
    // swapped pair would go unnoticed.
    return kinds[value.index()];
}

Bytes encode(const Frame& frame) {
    const Payload payload = payloadOf(frame);
    const std::size_t length = payload.length();
    // Refuses, before anything is allocated, what the types alone do not rule out, such as a
    // capability of the wrong length or output beyond the maximum.
    if (!lengthFitsKind(payload.kind, length)) {
        throw Failure::invalidLength();
    }
    // One allocation of the final size.
    Bytes out(headerSize + length);
    // The header is the magic, the version at byte 4, the kind at byte 5 and the payload length in
    // bytes 6 to 9. That length leaves out the header itself.
    std::memcpy(out.data(), magic.data(), magic.size());
    out[4] = protocolVersion;
    out[5] = static_cast<std::uint8_t>(payload.kind);
    storeBigEndian32(&out[6], static_cast<std::uint32_t>(length));
    const auto fixed = payload.fixedView();
    if (!fixed.empty()) {
        std::memcpy(out.data() + headerSize, fixed.data(), fixed.size());
    }
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (payload.bytes && !payload.bytes->empty()) {
        std::memcpy(out.data() + headerSize + fixed.size(), payload.bytes->data(),
                    payload.bytes->size());
    }
    return out;
}

// Lets more output join a frame that is already encoded, without a second header. The buffer must
// hold exactly one frame from its first byte, since the new length is taken from the whole buffer.
// more must not view encodedOutput itself, because the insert may move that storage. When the
// result is false the buffer is unchanged, and the caller still has to send more in some other
// way.
bool appendOutput(Bytes& encodedOutput, std::span<const std::uint8_t> more) {
    // The size test comes first: it makes reading byte 5 valid and keeps the subtraction below
    // from wrapping around.
    if (encodedOutput.size() < headerSize ||
        encodedOutput[5] != static_cast<std::uint8_t>(Kind::output) ||
        encodedOutput.size() - headerSize + more.size() > maximumDataLength) {
        return false;
    }
    encodedOutput.insert(encodedOutput.end(), more.begin(), more.end());
    // Runs after the insert so that the size includes the new bytes: 5 payload bytes plus 3 more
    // store 00 00 00 08.
    storeBigEndian32(&encodedOutput[6], static_cast<std::uint32_t>(encodedOutput.size() - headerSize));
    return true;
}

std::ostream& operator<<(std::ostream& out, const Frame& frame) {
    const Payload payload = payloadOf(frame);
    out << kindName(payload.kind);
    // Byte-carrying frames show only a count, so neither terminal data nor a hello's capability
    // reaches the text. For a reply the count leaves out the prefix, and its three numbers are not
    // printed. Frames with neither bytes nor a branch below print just their name.
    if (payload.bytes) {
        out << "(" << payload.bytes->size() << " bytes)";
    } else if (const auto* resize = frame.as<Frame::Resize>()) {
        // 80 columns and 24 rows at 640 by 384 pixels print as "resize(80x24, 640x384 px)".
        out << "(" << resize->size.cols << "x" << resize->size.rows << ", " << resize->size.widthPx
            << "x" << resize->size.heightPx << " px)";
    } else if (const auto* exit = frame.as<Frame::Exit>()) {
        out << "(" << exit->status << ")";
    } else if (const auto* failure = frame.as<Frame::ExitObservationFailure>()) {
        out << "(" << failure->code << ")";
    } else if (const auto* parsed = frame.as<Frame::Parsed>()) {
        out << "(" << parsed->outputPosition << ", " << parsed->commandsEndedThrough << ")";
    }
    return out;
}

const char* Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::unsupportedVersion:
            return "session daemon frame: unsupported version";
        case Case::unknownKind:
            return "session daemon frame: unknown kind";
        case Case::invalidMagic:
            return "session daemon frame: invalid magic";
        case Case::invalidLength:
            return "session daemon frame: invalid length";
        case Case::truncated:
            return "session daemon frame: stream ended inside a frame";
        case Case::trailingBytes:
            return "session daemon frame: bytes after the end of the stream";
    }
    return "session daemon frame: failure";
}

std::ostream& operator<<(std::ostream& out, const Failure& failure) {
    out << failure.what();
    // Only these two cases print the byte. The cast makes it appear as a number, since a
    // byte-sized integer would be streamed as a character.
    if (failure.failureCase() == Failure::Case::unsupportedVersion ||
        failure.failureCase() == Failure::Case::unknownKind) {
        out << " (" << static_cast<unsigned>(failure.byte()) << ")";
    }
    return out;
}

}  // namespace TermPTY::SessionDaemonWire
