// Sits between a shell's output and the terminal engine: removes every buffer report (the
// private OSC 7502) of its identifier from the stream and keeps the latest valid one as a
// snapshot, or the reason why there is none. Every byte that is not part of a report reaches
// the engine unchanged and in order, however the output is chunked.
//
// The filter follows enough terminal syntax (escape sequences, OSC and DCS/SOS/PM/APC strings,
// 8-bit C1 controls, UTF-8 sequences) that report-like bytes inside another string are never
// taken for a report. Thread-safe: every operation takes the stream's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "TermShell/buffer/ShellBufferSnapshot.h"
#include "common/Locked.h"

namespace TermShell {

class ShellBufferStream final {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // The largest report payload: three times the text limit plus 256.
    static constexpr std::size_t maximumFrameBytes =
        3 * ShellBufferSnapshot::maximumUTF8Count + 256;

    enum class Unavailable {
        notReported,    // no report yet
        awaitingInput,  // input went to the shell since the last report
        inactive,       // the shell's editor is inactive, or the shell ended
        unsupported,    // the shell cannot report
        invalidReport,  // the last report was malformed
        oversized,      // the last report exceeded the frame limit
    };

    struct Observation {
        std::variant<Unavailable, ShellBufferSnapshot> value = Unavailable::notReported;

        std::optional<ShellBufferSnapshot> snapshot() const;
        friend bool operator==(const Observation&, const Observation&) = default;
    };

    // Null when the identifier is not 32 lowercase hexadecimal characters.
    static std::shared_ptr<ShellBufferStream> create(std::string id);
    static bool isValidID(std::string_view id);

    const std::string& id() const { return id_; }

    // One chunk of shell output. None: pass the chunk on as it is. Otherwise the bytes to pass
    // on instead (possibly none): reports and bytes held back at the end taken out, bytes held
    // from earlier chunks put back in front where they turned out not to start a report.
    std::optional<Bytes> filter(std::span<const std::uint8_t> chunk);
    // The output ended: returns the bytes still held back; afterwards every chunk is swallowed.
    Bytes finish();
    // Input is about to reach the shell: reports begun before now are dropped.
    void noteInput();
    // The shell process exited.
    void markInactive();

    Observation observation();
    std::size_t bufferedByteCount();

  private:
    struct Made {
        explicit Made() = default;
    };

  public:
    ShellBufferStream(Made, std::string id);  // through create only

  private:
    enum class Mode {
        ground,
        escape,
        prefix,
        report,
        reportEscape,
        osc,
        oscEscape,
        string,
        stringEscape
    };

    struct State {
        Mode mode = Mode::ground;
        Bytes pending;  // held back: may be the start of a report
        Bytes frame;    // payload of the report being read
        bool invalid = false;
        bool overflowed = false;
        std::int64_t utf8Remaining = 0;
        std::uint64_t inputGeneration = 0;
        std::uint64_t frameGeneration = 0;
        std::uint64_t prompt = 0;
        std::uint64_t revision = 0;
        Observation observation;
        bool ended = false;
    };
    class Walk;

    const std::string id_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace TermShell
