// The clipboard grants of the kitty clipboard protocol: passwords whose read or write the user
// allowed (and asked to remember), or a one-shot read grant drawn for a paste event. At most 32,
// the oldest dropped first; they live until the terminal is freed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

enum class ClipboardRight : uint8_t { read, write };

class ClipboardGrants final {
  public:
    static constexpr size_t maxGrants = 32;
    static constexpr size_t maxPassword = 128;

    explicit ClipboardGrants(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~ClipboardGrants();
    ClipboardGrants(const ClipboardGrants&) = delete;
    ClipboardGrants& operator=(const ClipboardGrants&) = delete;

    // Grants the right to the password (an empty or over-long password is not recorded).
    // OutOfMemory when the password cannot be copied.
    Status record(std::string_view password, ClipboardRight right, bool oneShot) noexcept;
    // Whether the password holds the right; a one-shot grant is used up by the lookup.
    bool take(std::string_view password, ClipboardRight right) noexcept;
    // Removes the password's grant when it is one-shot.
    void dropOneShot(std::string_view password) noexcept;
    size_t size() const noexcept { return count_; }

  private:
    struct Grant {
        char* password = nullptr;
        size_t length = 0;
        bool read = false;
        bool write = false;
        bool oneShot = false;
        std::string_view view() const noexcept { return {password, length}; }
    };
    size_t find(std::string_view password) const noexcept;
    void remove(size_t index) noexcept;

    Allocator& allocator_;
    std::array<Grant, maxGrants> grants_{};
    size_t count_ = 0;
};

}  // namespace zaririrovi
