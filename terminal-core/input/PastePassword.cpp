#include "input/PastePassword.h"

#include <cerrno>
#include <sys/random.h>

namespace zaririrovi {

bool systemRandomBytes(void*, std::span<uint8_t> out) noexcept {
    size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

bool drawPastePassword(RandomBytesFn random, void* context, PastePassword& out) noexcept {
    constexpr unsigned usableBelow = 228;  // 4 x 57: every character equally likely
    static_assert(usableBelow % pastePasswordAlphabet.size() == 0);
    std::array<uint8_t, pastePasswordBatch> batch;
    size_t picked = 0;
    while (picked < out.size()) {
        if (!random(context, batch)) return false;
        for (uint8_t byte : batch) {
            if (byte >= usableBelow) continue;
            out[picked++] = pastePasswordAlphabet[byte % pastePasswordAlphabet.size()];
            if (picked == out.size()) break;
        }
    }
    return true;
}

}  // namespace zaririrovi
