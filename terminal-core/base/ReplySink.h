#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zaririrovi {

// Where the answers to the program in the pane go: the host's write-pty slot. Every answer is
// one call with the whole answer. An empty slot writes nothing.
struct ReplySink {
    void* context = nullptr;
    void (*write)(void* context, const uint8_t* bytes, size_t length) = nullptr;

    bool installed() const noexcept { return write != nullptr; }
    void operator()(std::string_view bytes) const noexcept {
        if (write != nullptr) {
            write(context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        }
    }
};

}  // namespace zaririrovi
