/*
 * Gives a font file's bytes as a memory mapping, or as a heap copy when mmap fails. ofFile() picks
 * one of the two constructors, and mapped_ records which, so that the destructor unmaps just what
 * was mapped; copied bytes go with copy_.
 */
#include "TermRender/fonts/FontBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/OwnedDescriptor.h"

namespace TermRender {
namespace {

std::vector<std::byte> readAll(int descriptor, std::size_t size) {
    std::vector<std::byte> bytes(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count =
            ::pread(descriptor, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        // An error, or an end of file before size bytes, gives an empty vector, which ofFile()
        // turns into null.
        if (count <= 0) return {};
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

}  // namespace

std::shared_ptr<const FontBytes> FontBytes::ofFile(const std::filesystem::path& path) {
    // Non-blocking, so a special file named like a font cannot hold the caller.
    const OmbryCommon::OwnedDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= 0) {
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // The mapping does not depend on the descriptor, which need not stay open.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (mapped != MAP_FAILED) {
        return std::shared_ptr<const FontBytes>(
            new FontBytes(static_cast<const std::byte*>(mapped), size));
    }
    auto copy = readAll(file.get(), size);
    if (copy.empty()) return nullptr;
    return std::make_shared<const FontBytes>(std::move(copy));
}

// data_ points into copy_, which is never resized, and the class cannot be copied, so the pointer
// holds.
FontBytes::FontBytes(std::vector<std::byte> copy) : copy_(std::move(copy)) {
    data_ = copy_.data();
    size_ = copy_.size();
}

FontBytes::FontBytes(const std::byte* mapped, std::size_t size)
    : data_(mapped), size_(size), mapped_(true) {}

FontBytes::~FontBytes() {
    if (mapped_) ::munmap(const_cast<std::byte*>(data_), size_);
}

}  // namespace TermRender
