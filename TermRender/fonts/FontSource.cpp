/*
 * Reads a whole file into one shared buffer: it is opened at its end so that the position gives
 * the length, then rewound; a failed open, empty file or short read gives null.
 */
#include "TermRender/fonts/FontSource.h"

#include <fstream>

namespace TermRender {

std::shared_ptr<const std::vector<std::byte>> FontSource::readFile(
    const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return nullptr;
    }
    const std::streamoff length = in.tellg();
    if (length <= 0) {
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<std::byte>>(static_cast<std::size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes->data()), length)) {
        return nullptr;
    }
    return bytes;
}

}  // namespace TermRender
