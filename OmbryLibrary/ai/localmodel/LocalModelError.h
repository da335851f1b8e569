// The failures of downloading and installing the local model, with the sentences shown to the
// user. Equal when case and payload are equal.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class LocalModelErrorCase : std::uint8_t {
    integrity,          // file name: the digest differs from the published one
    size,               // file name: the byte length differs
    http,               // status code (0 without an HTTP response): the server did not answer 200
    insufficientSpace,  // bytes needed
    unsafeDirectory,    // the models folder is not private to the user
    notInstalled,
    unpinned,  // the model's sizes or digests are not known, so it is never downloaded
    busy,      // another process is installing the model into the same folder
    diskFull,  // the volume filled up (or a file-size limit was reached) during the download
};

using LocalModelErrorPayload = std::variant<std::monostate, std::string, std::int64_t>;

class LocalModelError final
    : public OmbryCommon::CaseFailure<LocalModelErrorCase, LocalModelErrorPayload> {
  public:
    static LocalModelError integrity(std::string fileName);
    static LocalModelError size(std::string fileName);
    static LocalModelError http(std::int64_t status);
    static LocalModelError insufficientSpace(std::int64_t bytesNeeded);
    static LocalModelError unsafeDirectory();
    static LocalModelError notInstalled();
    static LocalModelError unpinned();
    static LocalModelError busy();
    static LocalModelError diskFull();

    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    LocalModelError(Case failureCase, Payload payload);
    std::string message_;
};

// A byte count as the file-size text people read: decimal units ("888 KB", "888.3 MB",
// "1.23 GB"), "Zero KB" for nothing, "1 byte" and "N bytes" below a kilobyte.
std::string fileSizeText(std::int64_t bytes);

}  // namespace OmbryLibrary
