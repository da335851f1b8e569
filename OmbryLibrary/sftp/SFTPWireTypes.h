// The values of the SFTP version 3 wire: packet types, open flags, status codes, the attribute
// record, directory entries and a received reply, with the client's own limits on what it reads.
//
// Invariants: every integer on the wire is unsigned big-endian; a type or status code outside
// the tables below makes no value; attribute fields are absent unless the server sent them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace OmbryLibrary {

using Bytes = std::vector<std::uint8_t>;

namespace SFTP {

// A packet's length field may declare at most this many bytes (1 MiB plus 1 KiB).
inline constexpr std::uint32_t maximumPacketLength = 1'049'600;
// A NAME reply may announce at most this many entries.
inline constexpr std::uint32_t maximumNameCount = 999'999;
// An ATTRS structure may announce at most this many extended pairs.
inline constexpr std::uint32_t maximumExtendedPairs = 1'023;
inline constexpr std::uint32_t protocolVersion = 3;
// The name under which OpenSSH lists, and accepts, its POSIX rename extension.
inline constexpr const char* posixRenameExtension = "posix-rename@openssh.com";

enum class PacketType : std::uint8_t {
    initialize = 1,
    version = 2,
    open = 3,
    close = 4,
    read = 5,
    write = 6,
    lstat = 7,
    fstat = 8,
    setstat = 9,
    fsetstat = 10,
    opendir = 11,
    readdir = 12,
    remove = 13,
    mkdir = 14,
    rmdir = 15,
    realpath = 16,
    stat = 17,
    rename = 18,
    readlink = 19,
    symlink = 20,
    status = 101,
    handle = 102,
    data = 103,
    name = 104,
    attrs = 105,
    extended = 200,
    extendedReply = 201,
};
// The type of a raw byte, none for a byte of no version 3 type.
std::optional<PacketType> packetType(std::uint8_t raw);

enum class OpenFlag : std::uint32_t {
    read = 0x01,
    write = 0x02,
    append = 0x04,
    create = 0x08,
    truncate = 0x10,
    exclusive = 0x20,
};
struct OpenFlags {
    std::uint32_t rawValue = 0;
    OpenFlags(std::initializer_list<OpenFlag> members) {
        for (const auto member : members) rawValue |= static_cast<std::uint32_t>(member);
    }
    bool contains(OpenFlag member) const {
        return (rawValue & static_cast<std::uint32_t>(member)) != 0;
    }
};

enum class StatusCode : std::uint32_t {
    ok = 0,
    eof = 1,
    noSuchFile = 2,
    permissionDenied = 3,
    failure = 4,
    badMessage = 5,
    noConnection = 6,
    connectionLost = 7,
    unsupported = 8,
};
// The code of a raw value, none above 8.
std::optional<StatusCode> statusCode(std::uint32_t raw);
// The case name ("noSuchFile"), or "status " and the decimal value above 8.
std::string statusCodeText(std::uint32_t raw);

// Bits of the ATTRS flags word.
inline constexpr std::uint32_t attributeSizeFlag = 0x00000001;
inline constexpr std::uint32_t attributeOwnerFlag = 0x00000002;
inline constexpr std::uint32_t attributePermissionsFlag = 0x00000004;
inline constexpr std::uint32_t attributeTimesFlag = 0x00000008;
inline constexpr std::uint32_t attributeExtendedFlag = 0x80000000;

struct Attributes {
    std::optional<std::uint64_t> size = std::nullopt;
    std::optional<std::uint32_t> uid = std::nullopt;
    std::optional<std::uint32_t> gid = std::nullopt;
    std::optional<std::uint32_t> permissions = std::nullopt;  // POSIX mode, type bits included
    std::optional<std::uint32_t> accessTime = std::nullopt;   // seconds since 1970 UTC
    std::optional<std::uint32_t> modificationTime = std::nullopt;

    bool isDirectory() const { return hasType(0x4000); }
    bool isSymbolicLink() const { return hasType(0xA000); }
    bool isRegularFile() const { return hasType(0x8000); }
    std::optional<std::chrono::system_clock::time_point> modificationDate() const {
        if (!modificationTime) return std::nullopt;
        return std::chrono::system_clock::time_point(std::chrono::seconds(*modificationTime));
    }

    friend bool operator==(const Attributes&, const Attributes&) = default;

  private:
    bool hasType(std::uint32_t type) const {
        return permissions && (*permissions & 0xF000) == type;
    }
};

// One entry of a NAME reply; a list identifies it by name.
struct Entry {
    std::string name;
    std::string longName;  // the server's ls -l line, as received
    Attributes attributes;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Whether a name may stand as one path component: not empty, not "." or "..", and without a
// slash, a backslash or a NUL byte.
bool isSafeEntryName(std::string_view name);

}  // namespace SFTP

// One received packet after framing.
struct SFTPReply {
    std::uint8_t type = 0;  // the raw type byte, known or not
    std::uint32_t id = 0;   // the request id; for VERSION, the version
    Bytes body;             // what follows the type and the id
    friend bool operator==(const SFTPReply&, const SFTPReply&) = default;
};

}  // namespace OmbryLibrary
