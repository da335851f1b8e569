#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/CaseFailure.h"

// The bootstrap record the application writes on the session daemon's standard input: the magic
// "OBDH", a big-endian 32-bit length and that many bytes of JSON describing the session.
namespace TermPTY::SessionDaemonBootstrap {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::array<std::uint8_t, 4> magic = {'O', 'B', 'D', 'H'};
inline constexpr std::size_t headerSize = 8;
inline constexpr std::uint32_t maximumBodyLength = 65'536;
inline constexpr std::uint8_t protocolVersion = 1;
inline constexpr std::size_t capabilityLength = 32;
inline constexpr std::size_t maximumEndpointDirectoryLength = 103;
inline constexpr std::size_t maximumPathLength = 1'023;
inline constexpr std::size_t maximumArgumentCount = 64;
inline constexpr std::size_t maximumArgumentLength = 4'096;
inline constexpr std::size_t maximumEnvironmentEntries = 32;
inline constexpr std::size_t maximumEnvironmentValueLength = 4'096;
inline constexpr std::size_t minimumLocaleNameLength = 4;
inline constexpr std::size_t maximumLocaleNameLength = 32;
inline constexpr std::uint16_t maximumGridDimension = 1'000;

// Why a record, a pipe or an acknowledgement was refused. Carries no text for the user.
enum class FailureCase : std::uint8_t {
    malformed,
    tooLarge,
    invalidLaunch,
    invalidPipe,
    unavailable,
};

class Failure : public OmbryCommon::CaseFailure<FailureCase> {
  public:
    explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override;
};

std::ostream& operator<<(std::ostream& out, const Failure& failure);

struct Grid {
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    std::uint16_t widthPixels = 0;
    std::uint16_t heightPixels = 0;

    bool operator==(const Grid&) const = default;
};

struct Launch {
    std::string executable;
    // The complete argument vector; its first element is the name the program sees as its own.
    std::vector<std::string> arguments;
    std::string workingDirectory;
    std::map<std::string, std::string> environment;
    Grid grid;

    bool operator==(const Launch&) const = default;
};

struct Request {
    std::uint8_t version = protocolVersion;
    std::string endpointDirectory;
    Bytes capability;  // the session capability; never printed
    Launch launch;

    // Throws the Failure of the first limit the request breaks.
    void validate() const;

    bool operator==(const Request&) const = default;
};

// Always "<session daemon bootstrap>": a request carries the capability.
std::ostream& operator<<(std::ostream& out, const Request& request);

// HOME, USER, LOGNAME, SHELL, PATH, LANG and TMPDIR; on Linux also the desktop session's
// DISPLAY, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and SSH_AUTH_SOCK.
const std::set<std::string>& allowedEnvironmentNames();

// A name of allowedEnvironmentNames, or "LC_" and upper-case letters or "_" (4 to 32 bytes).
bool isAllowedEnvironmentName(std::string_view name);

// The part of an environment the daemon accepts: allowed names with values of at most 4,096
// bytes and no NUL, at most 32 entries (the fixed names first, then locale names in name order).
std::map<std::string, std::string> filterEnvironment(
    const std::map<std::string, std::string>& environment);

// The complete record for a request. Throws malformed for a version other than 1, the
// validation failure, or tooLarge when the JSON text passes 65,536 bytes.
Bytes encode(const Request& request);

// The request of a complete record (header and JSON, nothing after). Throws a Failure.
Request decode(std::span<const std::uint8_t> record);

// The JSON length announced by exactly 8 header bytes. Throws malformed or tooLarge.
std::uint32_t parseHeader(std::span<const std::uint8_t> header);

}  // namespace TermPTY::SessionDaemonBootstrap
