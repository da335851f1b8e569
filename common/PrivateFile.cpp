// The private-file writer: the sibling's name and creation, the writes, flush, mode and rename.
#include "common/PrivateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace OmbryCommon {

PrivateFileWriter::PrivateFileWriter(std::filesystem::path file)
    : PrivateFileWriter(std::move(file), Options{}) {}

PrivateFileWriter::PrivateFileWriter(std::filesystem::path file, Options options)
    : file_(std::move(file)), options_(options) {
    // For "/a/key" and mark "new." this gives "/a/.key.new.XXXXXX"; mkostemp writes the final name
    // over the X's in place, so the string must be writable.
    std::string pattern = (file_.parent_path() / ("." + file_.filename().string() + "." +
                                                  std::string(options_.mark) + "XXXXXX"))
                              .string();
    descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);  // created 0600
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    // Set only once the sibling exists, so discard() never unlinks a name this writer did not
    // create.
    temporary_ = std::move(pattern);
}

PrivateFileWriter::~PrivateFileWriter() {
    if (!committed_) discard();
}

int PrivateFileWriter::write(std::string_view bytes) {
    // The first failure sticks: later writes do nothing and return the same value.
    if (error_ != 0) return error_;
    while (!bytes.empty()) {
        const ssize_t put = ::write(descriptor_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so EIO stands in for it and the loop cannot spin.
        if (put <= 0) return error_ = put < 0 ? errno : EIO;
        // After a short write, say 4 of 10 bytes, the loop goes on with the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

int PrivateFileWriter::commit(struct stat* written) {
    // Each step runs only while error_ is 0, so the first errno is kept and the rename is reached
    // only by a complete file. The mode comes before fsync, so the flush covers it too.
    if (error_ == 0 && ::fchmod(descriptor_, options_.mode) != 0) error_ = errno;
    if (error_ == 0 && ::fsync(descriptor_) != 0) error_ = errno;
    if (error_ == 0 && written != nullptr && ::fstat(descriptor_, written) != 0) error_ = errno;
    // Closes even after a failure; the member becomes -1 first, so discard() cannot close the
    // number again.
    if (descriptor_ >= 0 && ::close(std::exchange(descriptor_, -1)) != 0 && error_ == 0)
        error_ = errno;
    if (error_ == 0 && ::rename(temporary_.c_str(), file_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        discard();
        return error_;
    }
    committed_ = true;
    if (options_.syncFolder) {
        const std::filesystem::path folder = file_.parent_path();
        // A bare file name has an empty parent path, which means the current folder.
        const int folderDescriptor =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderDescriptor >= 0) {
            (void)::fsync(folderDescriptor);
            ::close(folderDescriptor);
        }
    }
    return 0;
}

// Repeating it does nothing more, as when a failed commit() is followed by the destructor.
void PrivateFileWriter::discard() {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

int writePrivateFile(const std::filesystem::path& file, std::string_view bytes,
                     PrivateFileWriter::Options options, struct stat* written) {
    PrivateFileWriter writer(file, options);
    if (writer.write(bytes) != 0) return writer.error();
    return writer.commit(written);
}

}  // namespace OmbryCommon
