// A terminal made through the C interface that records what it writes back to the program,
// with helpers that send APC strings through tesselt_terminal_vt_write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/Base64Encoder.h"
#include "c-api/TerminalHandle.h"
#include "zaririrovi.h"

namespace zaririrovi::testing {

// Encodes payloads as base64 and drives a terminal through its C interface, for tests that send
// APC strings and read the answers. Bytes go in through write or apc; the terminal answers through
// the onWrite callback, which appends to replies until takeReplies empties it.
inline std::string base64(std::string_view bytes) {
    std::string out(base64EncodedLength(bytes.size()), '\0');
    base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
    return out;
}

class ApcTerminal {
public:
    explicit ApcTerminal(uint16_t cols = 80, uint16_t rows = 24) {
        // EXPECT rather than ASSERT, since the fatal macros return from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(tesselt_terminal_new(nullptr, &term, cols, rows), TESSELT_SUCCESS);
        // This address comes back to onWrite as self, so the object must stay where it is; that is
        // why copying is deleted.
        EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_USERDATA, this), TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_WRITE,
                                       reinterpret_cast<const void*>(&ApcTerminal::onWrite)),
                  TESSELT_SUCCESS);
    }
    ~ApcTerminal() { tesselt_terminal_free(term); }
    ApcTerminal(const ApcTerminal&) = delete;
    ApcTerminal& operator=(const ApcTerminal&) = delete;

    void write(std::string_view bytes) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size());
    }
    // ESC _ body ESC \ .
    void apc(std::string_view body) { write("\x1b_" + std::string(body) + "\x1b\\"); }
    // What the terminal wrote since the last call.
    std::string takeReplies() {
        std::string out;
        // Swapping with an empty string hands over the text and clears replies in one step.
        out.swap(replies);
        return out;
    }
    // Options with a plain value take its address, whereas the callback above is passed as the
    // pointer itself.
    void setBool(TesseltTerminalOption option, bool value) {
        EXPECT_EQ(tesselt_terminal_set(term, option, &value), TESSELT_SUCCESS);
    }
    void setU64(TesseltTerminalOption option, uint64_t value) {
        EXPECT_EQ(tesselt_terminal_set(term, option, &value), TESSELT_SUCCESS);
    }
    Terminal& core() { return term->terminal; }

    TesseltTerminal term = nullptr;
    std::string replies;

private:
    // Static to fit a C callback. Appends by length, so zero bytes are kept.
    static void onWrite(TesseltTerminal, void* self, const uint8_t* bytes, size_t length) {
        static_cast<ApcTerminal*>(self)->replies.append(reinterpret_cast<const char*>(bytes),
                                                         length);
    }
};

}  // namespace zaririrovi::testing
