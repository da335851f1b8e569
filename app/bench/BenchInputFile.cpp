// Reading the benchmark files.
#include "app/bench/BenchInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/OwnedDescriptor.h"

namespace Ombry::BenchInputFile {
namespace {

// Opens first and then checks the open descriptor, so the type test and the bytes read concern the
// same file. readWhole() turns each failure into an exception through fail(), while attributes()
// returns none instead.
[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot read " + path + ": " + reason);
}

}  // namespace

std::vector<std::uint8_t> readWhole(const std::string& path) {
    // Non-blocking open: a FIFO without a writer would otherwise wait here.
    OmbryCommon::OwnedDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) fail(path, std::strerror(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) fail(path, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) fail(path, "not a regular file");
    std::vector<std::uint8_t> bytes;
    // The size is only a reservation; the loop reads until end of file, so a file that grows or
    // shrinks meanwhile still gives the bytes actually read.
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t buffer[65'536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            // A signal interrupted the read before any byte arrived, so it is simply repeated.
            if (errno == EINTR) continue;
            fail(path, std::strerror(errno));
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return bytes;
}

std::optional<Attributes> attributes(const std::string& path) {
    struct stat status {};
    // This follows symbolic links, so a link to a regular file counts as regular.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return Attributes{S_ISREG(status.st_mode), static_cast<std::int64_t>(status.st_size)};
}

}  // namespace Ombry::BenchInputFile
