/*
 * Describes one model snapshot in plain strings and numbers and derives from it the download
 * address, folder name and size total, without touching disk or network. Two helpers give the text
 * forms used with digests: bytes as hex, and the prefix git hashes ahead of a file's content.
 */
#include "OmbryLibrary/ai/localmodel/LocalModelSpec.h"

#include <algorithm>
#include <charconv>

namespace OmbryLibrary {

const LocalModelSpec& LocalModelSpec::pinned() {
    // Qwen2.5 0.5B Instruct quantised as Q4_K_M (Apache-2.0): one GGUF file that the runtime
    // loads, its size and SHA-256 as published at this commit of the repository.
    static const LocalModelSpec spec{
        "Qwen/Qwen2.5-0.5B-Instruct-GGUF",
        "9217f5db79a29953eb74d5343926648285ec7e67",
        {{"qwen2.5-0.5b-instruct-q4_k_m.gguf", std::int64_t{491400032},
          File::Digest::sha256(
              "74a4da8c9fdbcd15bd1f6d01d621410d31c6fc00986f5eb687824e7b93d7a9db")}},
    };
    return spec;
}

std::int64_t LocalModelSpec::totalBytes() const {
    std::int64_t total = 0;
    // An absent size counts as 0, so the sum is exact only when every size is known.
    for (const auto& file : files) total += file.size.value_or(0);
    return total;
}

std::string LocalModelSpec::directoryName() const {
    std::string name;
    for (char character : id) {
        if (character == '/') {
            name += "--";
        } else {
            name += character;
        }
    }
    // The pinned spec gives "Qwen--Qwen2.5-0.5B-Instruct-GGUF@9217f5db79a2". A revision shorter
    // than 12 characters is used whole.
    return name + "@" + revision.substr(0, std::min(revision.size(), directoryRevisionCharacters));
}

std::string LocalModelSpec::url(const File& file) const {
    return std::string(hubBaseAddress) + id + "/resolve/" + revision + "/" + file.name;
}

bool LocalModelSpec::isPinned() const {
    const bool fullRevision =
        revision.size() == revisionLength &&
        std::all_of(revision.begin(), revision.end(), [](char character) {
            return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
        });
    // The emptiness test is needed because all_of is true for an empty list. A size of 0 passes.
    return fullRevision && !files.empty() &&
           std::all_of(files.begin(), files.end(), [](const File& file) {
               return file.size && *file.size >= 0 && file.digest && !file.digest->hex.empty();
           });
}

std::string hexDigits(std::span<const std::uint8_t> digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (auto byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

std::string gitBlobHeader(std::int64_t size) {
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, size).ptr;
    std::string header = "blob ";
    // to_chars writes no terminator, so the end pointer bounds the text. The NUL below is added as
    // a char and counts in the length: size 12 gives 8 bytes.
    header.append(number, end);
    header += '\0';
    return header;
}

}  // namespace OmbryLibrary
