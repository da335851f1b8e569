#include <algorithm>
#include <cstring>

#include "pty/wire/SessionDaemonWire.h"

namespace TermPTY::SessionDaemonWire {

namespace {

std::uint16_t readBigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::uint32_t readBigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint64_t readBigEndian64(const std::uint8_t* bytes) {
    return (std::uint64_t{readBigEndian32(bytes)} << 32) | readBigEndian32(bytes + 4);
}

}  // namespace

void Decoder::fail(Failure failure) {
    failure_ = failure;
    headerCount_ = 0;
    kind_.reset();
    expectedLength_ = 0;
    payload_ = Bytes{};
    throw failure;
}

void Decoder::parseHeader() {
    if (!std::equal(magic.begin(), magic.end(), header_.begin())) {
        fail(Failure::invalidMagic());
    }
    if (header_[4] != protocolVersion) {
        fail(Failure::unsupportedVersion(header_[4]));
    }
    const std::uint8_t kindByte = header_[5];
    if (kindByte < static_cast<std::uint8_t>(Kind::input) ||
        kindByte > static_cast<std::uint8_t>(Kind::parsed)) {
        fail(Failure::unknownKind(kindByte));
    }
    const auto kind = static_cast<Kind>(kindByte);
    const std::uint32_t length = readBigEndian32(&header_[6]);
    if (!lengthFitsKind(kind, length)) {
        fail(Failure::invalidLength());
    }
    kind_ = kind;
    expectedLength_ = length;
    headerCount_ = 0;
    payload_.reserve(length);  // bounded by the kind's limit, checked above
}

Frame Decoder::takeFrame() {
    const Kind kind = *kind_;
    kind_.reset();
    Bytes payload = std::move(payload_);
    payload_ = Bytes{};
    switch (kind) {
        case Kind::input:
            return Frame::Input{std::move(payload)};
        case Kind::reply: {
            const std::uint64_t position = readBigEndian64(&payload[0]);
            const std::uint64_t command = readBigEndian64(&payload[8]);
            const std::uint64_t length = readBigEndian64(&payload[16]);
            payload.erase(payload.begin(), payload.begin() + replyPrefixLength);
            return Frame::Reply{std::move(payload), position, command, length};
        }
        case Kind::parsed:
            return Frame::Parsed{readBigEndian64(&payload[0]), readBigEndian64(&payload[8])};
        case Kind::output:
            return Frame::Output{std::move(payload)};
        case Kind::hello:
            return Frame::Hello{std::move(payload)};
        case Kind::resize:
            return Frame::Resize{{readBigEndian16(&payload[0]), readBigEndian16(&payload[2]),
                                  readBigEndian16(&payload[4]), readBigEndian16(&payload[6])}};
        case Kind::exit:
            return Frame::Exit{static_cast<std::int32_t>(readBigEndian32(payload.data()))};
        case Kind::exitObservationFailure:
            return Frame::ExitObservationFailure{
                static_cast<std::int32_t>(readBigEndian32(payload.data()))};
        case Kind::outputEnded:
            return Frame::OutputEnded{};
        case Kind::helloAccepted:
            return Frame::HelloAccepted{};
        case Kind::detach:
            return Frame::Detach{};
        case Kind::detached:
            return Frame::Detached{};
    }
    return Frame::Detached{};  // unreachable: the kind was checked when the header was parsed
}

void Decoder::feed(std::span<const std::uint8_t> chunk, const FrameHandler& onFrame) {
    if (failure_) {
        throw *failure_;
    }
    if (ended_) {
        if (!chunk.empty()) {
            fail(Failure::trailingBytes());
        }
        return;
    }
    std::size_t position = 0;
    while (position < chunk.size()) {
        if (!kind_) {
            const std::size_t take = std::min(headerSize - headerCount_, chunk.size() - position);
            std::memcpy(header_.data() + headerCount_, chunk.data() + position, take);
            headerCount_ += take;
            position += take;
            if (headerCount_ < headerSize) {
                continue;
            }
            parseHeader();
        }
        const std::size_t take =
            std::min(chunk.size() - position, expectedLength_ - payload_.size());
        payload_.insert(payload_.end(), chunk.begin() + static_cast<std::ptrdiff_t>(position),
                        chunk.begin() + static_cast<std::ptrdiff_t>(position + take));
        position += take;
        if (payload_.size() == expectedLength_) {
            onFrame(takeFrame());
        }
    }
}

void Decoder::finish() {
    if (failure_) {
        throw *failure_;
    }
    if (headerCount_ == 0 && !kind_) {
        ended_ = true;
        return;
    }
    fail(Failure::truncated());
}

}  // namespace TermPTY::SessionDaemonWire
