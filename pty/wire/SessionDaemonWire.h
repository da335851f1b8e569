#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/CaseFailure.h"
#include "pty/SessionTransportSize.h"

namespace TermPTY {

// The framed byte stream between the application and a session daemon. Every frame is the
// magic "OBDS", a version byte, a kind byte, a big-endian 32-bit payload length and the payload.
// The reply and parsed kinds came later within version 1: an older client never sends them and
// still works with a newer daemon; a newer client never reaches an older daemon (the client
// proves the daemon runs its own build's code), which would refuse them. Frames are never stored.
namespace SessionDaemonWire {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::array<std::uint8_t, 4> magic = {'O', 'B', 'D', 'S'};
inline constexpr std::uint8_t protocolVersion = 1;
inline constexpr std::size_t headerSize = 10;
// Largest input or output payload, inclusive (1 MiB).
inline constexpr std::size_t maximumDataLength = 1'048'576;
inline constexpr std::size_t helloLength = 32;
inline constexpr std::size_t resizeLength = 8;
inline constexpr std::size_t statusLength = 4;
// A reply's output position, command and output length before its bytes; a parsed frame's two
// counts.
inline constexpr std::size_t replyPrefixLength = 24;
inline constexpr std::size_t parsedLength = 16;
// Most bytes one reply carries.
inline constexpr std::size_t maximumReplyLength = maximumDataLength - replyPrefixLength;

// The kind byte of a frame.
enum class Kind : std::uint8_t {
    input = 1,
    output = 2,
    resize = 3,
    outputEnded = 4,
    exit = 5,
    exitObservationFailure = 6,
    hello = 7,
    helloAccepted = 8,
    detach = 9,
    detached = 10,
    // The terminal's answer to a query of the program, apart from typed input: the daemon may
    // hold it back or drop it while the program does not read. After the big-endian 64-bit
    // count of output bytes the client had parsed before the chunk that held the query, the
    // 64-bit number of the command whose output held it (0 for none) and the 64-bit length of
    // that chunk, the reply's bytes.
    reply = 11,
    // How far the client has parsed the output (64 bits) and the number of the last command
    // that has ended (64 bits, 0 for none): replies of ended commands are dropped.
    parsed = 12,
};

// Whether a payload of the given length is allowed for the kind.
bool lengthFitsKind(Kind kind, std::size_t length);

// One decoded frame: a tagged union over the kinds.
struct Frame {
    struct Input {
        Bytes bytes;
        bool operator==(const Input&) const = default;
    };
    struct Output {
        Bytes bytes;
        bool operator==(const Output&) const = default;
    };
    struct Resize {
        SessionTransportSize size;
        bool operator==(const Resize&) const = default;
    };
    struct Exit {
        std::int32_t status = 0;
        bool operator==(const Exit&) const = default;
    };
    struct ExitObservationFailure {
        std::int32_t code = 0;
        bool operator==(const ExitObservationFailure&) const = default;
    };
    // Carries the session capability; never printed.
    struct Hello {
        Bytes capability;
        bool operator==(const Hello&) const = default;
    };
    struct OutputEnded {
        bool operator==(const OutputEnded&) const = default;
    };
    struct HelloAccepted {
        bool operator==(const HelloAccepted&) const = default;
    };
    struct Detach {
        bool operator==(const Detach&) const = default;
    };
    struct Detached {
        bool operator==(const Detached&) const = default;
    };
    struct Reply {
        Bytes bytes;
        std::uint64_t outputPosition = 0;
        std::uint64_t command = 0;
        std::uint64_t outputLength = 0;
        bool operator==(const Reply&) const = default;
    };
    struct Parsed {
        std::uint64_t outputPosition = 0;
        std::uint64_t commandsEndedThrough = 0;
        bool operator==(const Parsed&) const = default;
    };

    using Value = std::variant<Input, Output, Resize, Exit, ExitObservationFailure, Hello,
                               OutputEnded, HelloAccepted, Detach, Detached, Reply, Parsed>;

    template <typename Case>
    requires std::is_constructible_v<Value, Case&&> Frame(Case&& value)
        : value(std::forward<Case>(value)) {}  // NOLINT: implicit by design

    Kind kind() const;

    template <typename Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    bool operator==(const Frame&) const = default;

    Value value;
};

// Appends bytes to an encoded output frame when the joined payload stays within the largest
// data length; false (and nothing changed) for any other frame or when it would not fit.
bool appendOutput(Bytes& encodedOutput, std::span<const std::uint8_t> more);

// Prints the kind and the payload size, never the payload (a hello carries the capability).
std::ostream& operator<<(std::ostream& out, const Frame& frame);

// What is wrong with a frame or a frame stream.
enum class FailureCase : std::uint8_t {
    unsupportedVersion,  // carries the version byte
    unknownKind,         // carries the kind byte
    invalidMagic,
    invalidLength,
    truncated,
    trailingBytes,
};

class Failure : public OmbryCommon::CaseFailure<FailureCase, std::uint8_t> {
  public:
    static Failure unsupportedVersion(std::uint8_t version) {
        return {Case::unsupportedVersion, version};
    }
    static Failure unknownKind(std::uint8_t kind) { return {Case::unknownKind, kind}; }
    static Failure invalidMagic() { return {Case::invalidMagic, 0}; }
    static Failure invalidLength() { return {Case::invalidLength, 0}; }
    static Failure truncated() { return {Case::truncated, 0}; }
    static Failure trailingBytes() { return {Case::trailingBytes, 0}; }

    // The offending version or kind byte; 0 for the other cases.
    std::uint8_t byte() const { return payload(); }
    const char* what() const noexcept override;

  private:
    Failure(Case failureCase, std::uint8_t byte) : CaseFailure(failureCase, byte) {}
};

std::ostream& operator<<(std::ostream& out, const Failure& failure);

// The complete encoded frame, header and payload. Throws Failure::invalidLength when the payload
// does not fit its kind (input or output over 1 MiB, a hello that is not 32 bytes).
Bytes encode(const Frame& frame);

// Incremental decoder of one inbound frame stream; owned by one reader. The first failure is
// permanent: every later call reports it again.
class Decoder {
  public:
    using FrameHandler = std::function<void(Frame&&)>;

    // Decodes a received chunk (any length), calling onFrame for every frame it completes, in
    // stream order, before returning. Partial headers and payloads are kept for the next call.
    void feed(std::span<const std::uint8_t> chunk, const FrameHandler& onFrame);

    // Declares the end of the stream: fails with truncated inside a frame, or with the failure
    // already met. A second finish on a cleanly ended decoder is harmless.
    void finish();

  private:
    [[noreturn]] void fail(Failure failure);
    void parseHeader();
    Frame takeFrame();

    std::array<std::uint8_t, headerSize> header_{};
    std::size_t headerCount_ = 0;
    std::optional<Kind> kind_;
    std::size_t expectedLength_ = 0;
    Bytes payload_;
    bool ended_ = false;
    std::optional<Failure> failure_;
};

}  // namespace SessionDaemonWire
}  // namespace TermPTY
