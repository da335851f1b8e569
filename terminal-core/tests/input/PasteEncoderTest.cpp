// Paste through the C interface: type choice, the provider, the safety test, control bytes,
// bracketed paste, the checks on the options struct; and the encoder's vector scan against a
// byte-by-byte reference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "input/PasteEncoder.h"
#include "support/CApiTestSupport.h"
#include "zaririrovi.h"

namespace zaririrovi::testing {
namespace {

// Pastes through the C interface of a real terminal and compares the bytes that reach its write
// callback with exact expected strings. The Paste fixture ties the pieces together: paste() hands
// the options to the terminal, provide() serves the text from the Provider and records the type it
// was asked for, and the callback collects the output in `written`. Bracketed mode belongs to the
// terminal, so it stays as last set until a test switches it. The last two tests need no terminal:
// one calls the safety check directly, the other compares the encoder with a plain loop.
struct Provider {
    std::string data;
    bool result = true;
    std::vector<std::string> askedFor;
};

// Records the requested type first, so a test can tell which type was chosen even when the paste
// then fails. Stops with false as soon as an append is refused; otherwise the outcome is `result`,
// given only after all the data was delivered.
bool provide(void* userdata, const uint8_t* type, size_t typeLength, TesseltPasteAppendFn append,
             void* context) {
    auto* p = static_cast<Provider*>(userdata);
    p->askedFor.emplace_back(reinterpret_cast<const char*>(type), typeLength);
    // In two appends, to show they are joined.
    const size_t half = p->data.size() / 2;
    if (!append(context, reinterpret_cast<const uint8_t*>(p->data.data()), half)) return false;
    if (!append(context, reinterpret_cast<const uint8_t*>(p->data.data()) + half,
                p->data.size() - half))
        return false;
    return p->result;
}

// The result only points at s and carries no terminator, so s must outlive every use. The callers
// pass string literals.
TesseltString str(const char* s) { return TesseltString{reinterpret_cast<const uint8_t*>(s), std::strlen(s)}; }

class Paste : public CApiTerminalTest {
protected:
    void SetUp() override {
        make(10, 3);
        tesselt_terminal_set(term, TESSELT_OPT_USERDATA, this);
        // The lambda captures nothing and so converts to a plain function pointer; the fixture
        // arrives through the userdata set just before.
        TesseltWriteFn write = [](TesseltTerminal, void* self, const uint8_t* bytes, size_t n) {
            static_cast<Paste*>(self)->written.append(reinterpret_cast<const char*>(bytes), n);
        };
        const void* value = nullptr;
        // The option takes a const void*, and static_cast does not turn a function pointer into
        // one, so its bytes are copied over.
        std::memcpy(&value, &write, sizeof value);
        ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_WRITE, value), TESSELT_SUCCESS);
    }
    void bracketed(bool on) {
        // Both sequences are 8 bytes long: ESC, [, ?, the four digits and the final letter.
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(on ? "\x1b[?2004h" : "\x1b[?2004l"), 8);
    }
    // `types` is taken by value and so lives until the call returns, which keeps o.types valid
    // throughout. `written` is emptied for each paste, but provider.askedFor keeps growing until a
    // test clears it.
    TesseltResult paste(std::string text, bool allowUnsafe, bool* pasted = nullptr,
                        std::vector<TesseltString> types = {str("text/plain")}) {
        provider.data = std::move(text);
        TesseltPasteOptions o{};
        o.size = sizeof o;
        o.types = types.data();
        o.type_count = types.size();
        o.provider = provide;
        o.provider_userdata = &provider;
        o.allow_unsafe = allowUnsafe ? 1 : 0;
        written.clear();
        return tesselt_terminal_paste(term, &o, pasted);
    }
    Provider provider;
    std::string written;
};

TEST_F(Paste, TextIsSentByteForByte) {
    // Built byte by byte because the text starts with NUL, which would end a string made from a
    // literal. It holds 0x00 to 0x1F, DEL and a two-byte UTF-8 letter: 35 bytes.
    const std::string allControls = [] {
        std::string s;
        for (int b = 0; b < 0x20; ++b) s += static_cast<char>(b);
        return s + "\x7f\xc3\xa9";
    }();
    // Position equals byte value for the first 32 characters. Index 10 is therefore the line feed,
    // here a CR, and the bracketed case puts "\n" back at just that index.
    const std::string allMapped =
        " \x01\x02   \x06\x07 \x09\r\x0b\x0c\r\x0e \x10   \x14   \x18\x19   \x1d\x1e\x1f \xc3\xa9";
    struct Case {
        const char* name;
        bool bracketed;
        std::string text;
        std::string sent;
    };
    // The literals are split after \x07 because a following "c" would be read as part of the hex
    // escape.
    const Case cases[] = {
        {"plain line feed to CR", false, "ls\n", "ls\r"},
        {"line feed kept in brackets", true, "ls\n", "\x1b[200~ls\n\x1b[201~"},
        {"end marker in the text cannot end the paste", true, "a\x1b[201~b",
         "\x1b[200~a [201~b\x1b[201~"},
        {"tab and bell stay, backspace goes", false, "a\tb\x07" "c\x08", "a\tb\x07" "c "},
        {"every control byte, unbracketed", false, allControls, allMapped},
        {"every control byte, bracketed", true, allControls,
         "\x1b[200~" + std::string(allMapped).replace(10, 1, "\n") + "\x1b[201~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bracketed(c.bracketed);
        bool pasted = false;
        // Unsafe text is allowed here, since line feeds and the end marker would otherwise be
        // refused before any encoding could be seen.
        EXPECT_EQ(paste(c.text, true, &pasted), TESSELT_SUCCESS);
        EXPECT_TRUE(pasted);
        EXPECT_EQ(written, c.sent);
    }
}

// What a host shows as the text a paste sends is what a bracketed paste does send, byte for
// byte, and a text of every byte value comes back the same length.
TEST_F(Paste, EncodedTextIsWhatABracketedPasteSends) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    for (const std::string& text : {std::string("a\x1b[201~b\tc\x07\n"), everyByte,
                                    std::string("\xe2\x80\x9cquoted\xe2\x80\x9d\x1b"), std::string()}) {
        bracketed(true);
        ASSERT_EQ(paste(text, true), TESSELT_SUCCESS);
        std::string encoded = text;
        tesselt_paste_encode_text(reinterpret_cast<uint8_t*>(encoded.data()), encoded.size());
        EXPECT_EQ(encoded.size(), text.size());
        // An empty text is left out of the comparison: the terminal reports such a paste as not
        // pasted, so there is no bracketed output to match.
        if (!text.empty()) {
            EXPECT_EQ("\x1b[200~" + encoded + "\x1b[201~", written);
        }
    }
    tesselt_paste_encode_text(nullptr, 4);  // nothing to encode, nothing happens
}

TEST_F(Paste, UnsafeTextIsRefusedUnlessAllowed) {
    struct Case {
        bool bracketed;
        std::string text;
        TesseltResult result;
    };
    // Outside brackets a CR or LF is enough for a refusal. Inside them a line break passes and
    // only the end marker is refused, also when it sits in the middle of a 206-byte text.
    const Case cases[] = {
        {false, "ls\n", TESSELT_PASTE_UNSAFE},  {false, "ls\r", TESSELT_PASTE_UNSAFE},
        {true, "ls\n", TESSELT_SUCCESS},        {true, "x\x1b[201~", TESSELT_PASTE_UNSAFE},
        {false, "ls -l", TESSELT_SUCCESS},
        {true, std::string(100, 'a') + "\x1b[201~" + std::string(100, 'b'), TESSELT_PASTE_UNSAFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bracketed(c.bracketed);
        // Starts as true so that a refusal has to write false itself.
        bool pasted = true;
        EXPECT_EQ(paste(c.text, false, &pasted), c.result);
        EXPECT_EQ(pasted, c.result == TESSELT_SUCCESS);
        if (c.result != TESSELT_SUCCESS) {
            // A refusal comes before any output, so not even the opening marker may have been
            // sent.
            EXPECT_TRUE(written.empty());
        }
    }
}

TEST_F(Paste, TheFirstTextTypeOfTheHostIsAskedFor) {
    bool pasted = true;
    // image/png is passed over, and the first text type in the host's order wins; TEXT is never
    // asked for.
    EXPECT_EQ(paste("hi", false, &pasted, {str("image/png"), str("UTF8_STRING"), str("TEXT")}),
              TESSELT_SUCCESS);
    EXPECT_EQ(provider.askedFor, std::vector<std::string>{"UTF8_STRING"});
    EXPECT_EQ(written, "hi");
    provider.askedFor.clear();
    // The trailing space makes the name a different type. Having no usable type is no error: the
    // call succeeds, reports nothing pasted and leaves the provider alone.
    EXPECT_EQ(paste("hi", false, &pasted, {str("image/png"), str("text/plain ")}), TESSELT_SUCCESS);
    EXPECT_FALSE(pasted);
    EXPECT_TRUE(provider.askedFor.empty());
    EXPECT_TRUE(written.empty());
}

TEST_F(Paste, ProviderFailuresAndBadOptions) {
    // The provider delivers the whole text and then returns false, so this also shows that the
    // text is held back until the provider has succeeded.
    provider.result = false;
    EXPECT_EQ(paste("hi", false), TESSELT_HOST_FAILED);
    EXPECT_TRUE(written.empty());
    provider.result = true;
    bool pasted = true;
    EXPECT_EQ(paste("", false, &pasted), TESSELT_SUCCESS);
    EXPECT_FALSE(pasted);

    TesseltString types[] = {str("text/plain")};
    // Options from a caller whose struct is longer. With size 64 and zeros in the added bytes the
    // paste works; the same call with byte 60 set to 1 is refused.
    struct Wide {
        TesseltPasteOptions o;
        uint8_t extra[8];
    } wide{};
    wide.o.size = 64;
    wide.o.types = types;
    wide.o.type_count = 1;
    wide.o.provider = provide;
    wide.o.provider_userdata = &provider;
    provider.data = "ok";
    EXPECT_EQ(tesselt_terminal_paste(term, &wide.o, nullptr), TESSELT_SUCCESS);
    reinterpret_cast<uint8_t*>(&wide)[60] = 1;
    EXPECT_EQ(tesselt_terminal_paste(term, &wide.o, nullptr), TESSELT_INVALID_VALUE);

    // Each wrong field is put back before the next one is broken, so every call has a single
    // reason to fail. Keep that order when adding a case.
    TesseltPasteOptions o = wide.o;
    o.size = 48;
    EXPECT_EQ(tesselt_terminal_paste(term, &o, nullptr), TESSELT_INVALID_VALUE);
    o.size = sizeof o;
    o.source = 2;
    EXPECT_EQ(tesselt_terminal_paste(term, &o, nullptr), TESSELT_INVALID_VALUE);
    o.source = 0;
    o.provider = nullptr;
    EXPECT_EQ(tesselt_terminal_paste(term, &o, nullptr), TESSELT_INVALID_VALUE);
    o.provider = provide;
    // With 8 bytes each for pointer and length, 2^60 entries would take 2^64 bytes, which wraps to
    // 0 in 64 bits. The array really has one entry.
    o.type_count = uint64_t{1} << 60;
    EXPECT_EQ(tesselt_terminal_paste(term, &o, nullptr), TESSELT_OUT_OF_MEMORY);
    o.type_count = 1;
    EXPECT_EQ(tesselt_terminal_paste(nullptr, &o, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_terminal_paste(term, nullptr, nullptr), TESSELT_INVALID_VALUE);
    // Comes last because it takes away the fixture's write callback; after it even valid options
    // are refused.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_WRITE, nullptr), TESSELT_SUCCESS);
    EXPECT_EQ(tesselt_terminal_paste(term, &o, nullptr), TESSELT_INVALID_VALUE);
}

TEST(PasteIsSafe, LineBreaksAndTheEndMarker) {
    const auto safe = [](std::string_view s) {
        return tesselt_paste_is_safe(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    // A null pointer counts as empty text, whatever the length says.
    EXPECT_EQ(tesselt_paste_is_safe(nullptr, 5), 1);
    EXPECT_EQ(safe(""), 1);
    EXPECT_EQ(safe("\r"), 0);
    EXPECT_EQ(safe("abc\n"), 0);
    EXPECT_EQ(safe("echo hi"), 1);
    // Five of the marker's six bytes are not a marker.
    EXPECT_EQ(safe("\x1b[201"), 1);
    // The marker fills offsets 60 to 65 and so crosses offset 64, where a scan in blocks of 16, 32
    // or 64 bytes would split it.
    EXPECT_EQ(safe(std::string(60, 'x') + "\x1b[201~"), 0);
    EXPECT_EQ(safe("\x1b[201~"), 0);
}

// The vector scan matches a byte-at-a-time reference on random text and at every alignment.
TEST(PasteEncoder, VectorScanMatchesReference) {
    // Every byte maps to exactly one byte, so the length never changes. ESC (0x1B) is among those
    // replaced by a space, which is why no end marker survives in the body.
    const auto reference = [](std::string text, bool bracketed) {
        for (char& ch : text) {
            const auto b = static_cast<uint8_t>(ch);
            if (b == '\n') {
                if (!bracketed) ch = '\r';
            } else if (b == 0 || (b >= 3 && b <= 5) || b == 8 || b == 0x0F ||
                       (b >= 0x11 && b <= 0x13) || (b >= 0x15 && b <= 0x17) ||
                       (b >= 0x1A && b <= 0x1C) || b == 0x7F) {
                ch = ' ';
            }
        }
        return text;
    };
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // The lengths lie on and around 16 and 4096, where whole blocks end and a remainder begins.
    for (size_t length : {0, 1, 15, 16, 17, 33, 4095, 4096, 4097, 10000}) {
        std::string text(length, '\0');
        for (char& ch : text) ch = static_cast<char>(random() % 256);
        for (bool bracketed : {false, true}) {
            std::string out;
            // The sink appends, so the encoder may deliver its output in any number of pieces.
            const ReplySink sink{&out, [](void* self, const uint8_t* bytes, size_t n) {
                                     static_cast<std::string*>(self)->append(
                                         reinterpret_cast<const char*>(bytes), n);
                                 }};
            encodePaste(text, bracketed, sink);
            const std::string body = reference(text, bracketed);
            // At length 0 the bracketed encoder still writes both markers; skipping an empty paste
            // is left to the terminal call above it.
            EXPECT_EQ(out, bracketed ? "\x1b[200~" + body + "\x1b[201~" : body) << length;
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
