// The library file on disk.
#include "OmbryLibrary/library/CommandLibraryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "ai-core/base/UnicodeText.h"
#include "common/PrivateFile.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary::CommandLibraryFile {
namespace {

using Json = nlohmann::json;

// Turns an errno value into std::system_error. The generic category keeps the number comparable
// with the errno constants, and the text is the path concerned.
[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Parses with the nesting limit, which the plain parser does not have.
std::optional<Json> parse(std::string_view bytes) {
    // Refusing a value in the callback only drops it from the result and parsing goes on, so an
    // over-deep file could come back looking complete but with parts gone. The flag remembers the
    // refusal, so the whole document is rejected.
    bool tooDeep = false;
    Json::parser_callback_t check = [&](int depth, Json::parse_event_t, Json&) {
        if (static_cast<std::size_t>(depth) > maximumNestingDepth) tooDeep = true;
        return !tooDeep;
    };
    // The last argument turns exceptions off: a syntax error gives a discarded value, which is
    // tested together with the depth flag.
    Json json = Json::parse(bytes, check, false);
    if (tooDeep || json.is_discarded()) return std::nullopt;
    return json;
}

}  // namespace

// Every outcome is reported through the status, so a caller tests that before using the bytes. The
// bytes are filled only for Status::read; a failure halfway through clears what was gathered, so a
// partial file can't be taken for the whole one.
Contents read(const std::filesystem::path& file) {
    Contents contents;
    // Non-blocking, so a FIFO at the path opens at once and is refused below.
    OmbryCommon::OwnedDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        // Nothing there, or a file where a folder of the path should be: no file.
        if (errno == ENOENT || errno == ENOTDIR) return contents;
        contents.status = Contents::Status::readFailed;
        contents.error = errno;
        return contents;
    }
    // The open descriptor is measured, not the path, so type and size belong to the file that will
    // be read even if another one is renamed over the path meanwhile.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        contents.status = Contents::Status::readFailed;
        contents.error = errno;
        return contents;
    }
    if (!S_ISREG(info.st_mode)) {
        contents.status = Contents::Status::notAFile;
        return contents;
    }
    // Refuses by size before any memory is reserved. A file of exactly 16777216 bytes still
    // passes; one byte more does not.
    if (static_cast<std::uint64_t>(info.st_size) > maximumBytes) {
        contents.status = Contents::Status::tooLarge;
        return contents;
    }
    // The measured size only sizes the buffer. The loop reads until end of file, so a file that
    // shrinks or grows in between is still taken as it stands.
    contents.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            contents.status = Contents::Status::readFailed;
            contents.error = errno;
            contents.bytes.clear();
            return contents;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (contents.bytes.size() + static_cast<std::size_t>(n) > maximumBytes) {
            contents.status = Contents::Status::tooLarge;
            contents.bytes.clear();
            return contents;
        }
        contents.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    contents.status = Contents::Status::read;
    return contents;
}

// An absent expectation means the file must be absent too, so the result is true for a missing
// file only when nothing was expected. Any other open error throws, because it leaves the question
// unanswered.
bool holds(const std::filesystem::path& file, const std::optional<std::string>& expected) {
    OmbryCommon::OwnedDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) return !expected;
        fail(errno, file.string());
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail(errno, file.string());
    // The size comparison settles most differences without reading any content.
    if (!expected || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != expected->size())
        return false;
    char buffer[65536];
    std::size_t offset = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, file.string());
        // End of file counts as equal only when all expected bytes were seen, which catches a file
        // cut short after it was measured. With 70000 expected bytes, full reads bring the offset
        // to 65536 and then 70000, and the next read returns 0.
        if (n == 0) return offset == expected->size();
        const auto count = static_cast<std::size_t>(n);
        // The file may have grown since it was measured.
        if (count > expected->size() - offset ||
            std::string_view(buffer, count) != std::string_view(*expected).substr(offset, count))
            return false;
        // The check above keeps the offset at or below the expected size, so the unsigned
        // subtraction there can't wrap.
        offset += count;
    }
}

// All or nothing: one failed test gives no list at all. The same time is passed for every element
// of the load.
std::optional<std::vector<SavedCommand>> decode(std::string_view bytes, SavedCommand::Date now) {
    // A raw NUL is never JSON; the parser would take it for the end of the text.
    if (bytes.size() > maximumBytes || !VarekAICore::isValidUTF8(bytes) ||
        bytes.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::optional<Json> json = parse(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    const auto version = json->find("version");
    if (version == json->end() || !version->is_number_integer()) return std::nullopt;
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each is
    // compared in its own 64-bit type. Narrowing to int first could let 4294967297 pass as 1. A
    // version written 1.0 is a float and was refused above.
    if (version->is_number_unsigned() ? version->get<std::uint64_t>() != std::uint64_t{fileVersion}
                                      : version->get<std::int64_t>() != fileVersion)
        return std::nullopt;
    const auto list = json->find("commands");
    if (list == json->end() || !list->is_array()) return std::nullopt;
    std::vector<SavedCommand> commands;
    commands.reserve(list->size());
    for (const Json& element : *list) {
        auto command = SavedCommand::fromJSON(element, now);
        // Skipping a bad element instead would make the next save rewrite the file without it.
        if (!command) return std::nullopt;
        commands.push_back(std::move(*command));
    }
    return commands;
}

// The text is built by hand, with "commands" before "version" to keep the keys sorted. An empty
// list becomes "[]" on one line.
std::string encode(const std::vector<SavedCommand>& commands) {
    // More than a command usually takes, so the text never moves while it grows (pages that
    // stay unused cost nothing).
    constexpr std::size_t typicalCommandBytes = 1024;
    std::string out;
    out.reserve(64 + commands.size() * typicalCommandBytes);
    out += "{\n  \"commands\" : ";
    if (commands.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (std::size_t index = 0; index < commands.size(); ++index) {
            if (index > 0) out += ",\n";
            out += "    ";
            commands[index].appendJSON(out, 2);
        }
        out += "\n  ]";
    }
    // This literal has to stay equal to fileVersion, otherwise decode refuses what was just
    // written.
    out += ",\n  \"version\" : 1\n}";
    return out;
}

void createFolders(const std::filesystem::path& folder) {
    std::filesystem::path failedAt;
    if (const int error = OmbryCommon::makePrivateFolders(folder, &failedAt))
        fail(error, failedAt.string());
}

// The lock sits on a sibling file because replace renames a new file over the library; a lock on
// the library itself would stay with the old, replaced one.
std::optional<OmbryCommon::OwnedDescriptor> lock(const std::filesystem::path& file) {
    const std::string path = file.string() + std::string(lockSuffix);
    OmbryCommon::OwnedDescriptor fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    int result = 0;
    // With LOCK_NB a lock held elsewhere returns at once as an error, so only an interrupted call
    // is repeated.
    do result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) return std::nullopt;
    return fd;
}

// Expects the caller to hold the lock and to have compared the file first; nothing here looks at
// what is being replaced.
void replace(const std::filesystem::path& file, std::string_view bytes) {
    // The rename is durable once the folder is flushed too.
    if (const int error = OmbryCommon::writePrivateFile(file, bytes, {.syncFolder = true}))
        fail(error, file.string());
}

}  // namespace OmbryLibrary::CommandLibraryFile
