#include "StaticCode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OmbryCodeSign {

namespace {

class OpenFile final {
  public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

}  // namespace

StaticCode::Validity StaticCode::checkValidity(const std::string& path, const CodeDigest& anchor) {
    if (path.empty() || path.find('\0') != std::string::npos) return Validity::unreadable;
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return Validity::unreadable;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return Validity::unreadable;
    if (!S_ISREG(status.st_mode)) return Validity::notRegularFile;
    if (status.st_uid != ::geteuid() && status.st_uid != 0) return Validity::wrongOwner;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Validity::writableByOthers;
    if ((status.st_mode & S_IXUSR) == 0) return Validity::notExecutable;
    const auto digest = CodeDigest::ofDescriptor(file.get());
    if (!digest) return Validity::unreadable;
    return *digest == anchor ? Validity::valid : Validity::digestMismatch;
}

}  // namespace OmbryCodeSign
