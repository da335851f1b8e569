#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "pty/wire/SessionDaemonBootstrap.h"

// The two pipes between the application and a starting session daemon: the bootstrap record on
// the daemon's standard input and one acknowledgement line on its standard output. Every call is
// synchronous and bounded by its deadline.
namespace TermPTY::SessionDaemonBootstrap {

using Deadline = std::chrono::steady_clock::time_point;

// How long the daemon waits for the whole record and the end of file after it.
inline constexpr std::chrono::seconds readTimeout{3};
// Bytes asked of one read of the record's body.
inline constexpr std::size_t bodyReadChunk = 8'192;

enum class Acknowledgement { ready, failed };

// "OMBRY_SESSION_READY\n" or "OMBRY_SESSION_FAILED\n".
std::string_view rawValue(Acknowledgement acknowledgement);
// The acknowledgement whose raw value is exactly the text.
std::optional<Acknowledgement> acknowledgementFromText(std::string_view text);

// The access mode a pipe end must have been opened with.
enum class AccessMode : int { readOnly = 0, writeOnly = 1 };

// Requires a FIFO of the effective user opened with the given access mode (else invalidPipe),
// then makes it non-blocking (unavailable when the flags cannot be read or set).
void validatePipe(int descriptor, AccessMode mode);
void validateAcknowledgementPipe(int descriptor);

// Waits until poll reports the descriptor for the events (POLLIN or POLLOUT), hang-up or error;
// throws unavailable at the deadline or on a poll error.
void waitFor(int descriptor, short events, Deadline deadline);

// At most maximum bytes once the descriptor is readable; empty at end of file.
Bytes readChunk(std::size_t maximum, int descriptor, Deadline deadline);

// Exactly count bytes; end of file before them is malformed.
Bytes readBody(std::size_t count, int descriptor, Deadline deadline);

// Application side: writes the whole encoded record to the bootstrap pipe's write end before
// the deadline. Does not close the descriptor. A closed reader gives unavailable, never SIGPIPE.
void write(std::span<const std::uint8_t> record, int descriptor, Deadline deadline);

// Daemon side: reads, checks and decodes the record from standard input within readTimeout;
// the writer must close its end right after the record.
Request read(int descriptor);
// The same with an explicit deadline.
Request read(int descriptor, Deadline deadline);

// Daemon side: writes the line with one write after checking the pipe; true only when the whole
// line was written. Never throws.
bool writeAcknowledgement(Acknowledgement acknowledgement, int descriptor) noexcept;

// Application side: reads the acknowledgement line up to the daemon's end of file.
Acknowledgement readAcknowledgement(int descriptor, Deadline deadline);

}  // namespace TermPTY::SessionDaemonBootstrap
