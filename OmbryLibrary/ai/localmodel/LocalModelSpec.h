// The pinned local model: one snapshot of a public model repository, its files with their byte
// sizes and expected digests, where each file is downloaded from and the folder an installed
// snapshot lives in. A file whose size or digest is not known is never downloaded (isPinned).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct LocalModelSpec {
    struct File {
        struct Digest {
            enum class Kind { sha256, gitBlobSHA1 };
            Kind kind = Kind::sha256;
            std::string hex;  // as published; compared after lowercasing

            static Digest sha256(std::string hex) { return {Kind::sha256, std::move(hex)}; }
            static Digest gitBlobSHA1(std::string hex) {
                return {Kind::gitBlobSHA1, std::move(hex)};
            }
            bool operator==(const Digest&) const = default;
        };

        std::string name;                  // a plain file name, no folders
        std::optional<std::int64_t> size;  // exact byte length; absent when not known
        std::optional<Digest> digest;      // absent when not known
        bool operator==(const File&) const = default;
    };

    // The https base address of the model hub; ends in "/".
    static constexpr std::string_view hubBaseAddress = "https://huggingface.co/";
    static constexpr std::size_t revisionLength = 40;
    static constexpr std::size_t directoryRevisionCharacters = 12;

    std::string id;        // owner "/" name
    std::string revision;  // the repository commit, 40 lowercase hex digits
    std::vector<File> files;

    bool operator==(const LocalModelSpec&) const = default;

    // The local model this build offers: Qwen2.5 0.5B Instruct, one Q4_K_M GGUF file.
    static const LocalModelSpec& pinned();

    // Sum of the known sizes.
    std::int64_t totalBytes() const;
    // id with "/" replaced by "--", "@", the first 12 characters of revision.
    std::string directoryName() const;
    // base address + id + "/resolve/" + revision + "/" + name; nothing is escaped.
    std::string url(const File& file) const;
    // True when the revision is a full commit id and every file has a size and a digest: only
    // then may the model be downloaded.
    bool isPinned() const;
};

// Each byte as two lowercase hexadecimal digits, in order, without separators.
std::string hexDigits(std::span<const std::uint8_t> digest);

// The git blob object header of a file of this many bytes: "blob ", the length in decimal, NUL.
std::string gitBlobHeader(std::int64_t size);

}  // namespace OmbryLibrary
