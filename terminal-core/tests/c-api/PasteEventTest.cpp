// Paste events of the kitty clipboard protocol through tesselt_terminal_paste: announced with a
// one-shot password only when the program asked for them and the host can answer the program's
// read; otherwise the ordinary sanitised paste is sent.
#include <gtest/gtest.h>

#include <string>

#include "support/CApiTestSupport.h"
#include "zaririrovi.h"

namespace zaririrovi::testing {
namespace {

// Collects what the terminal does to its host. The write and read callbacks and the paste provider
// all receive a pointer to the same object, so a test can compare the bytes sent with the calls
// made.
struct Host {
    std::string written;
    int providerCalls = 0;
    bool granted = false;
    bool passwordGiven = false;
};
// The pointer must be the address of a Host, as registered in SetUp and in paste.
Host& host(void* u) {
    return *static_cast<Host*>(u);
}

void onWrite(TesseltTerminal, void* u, const uint8_t* bytes, size_t length) {
    // Appends, because one action may arrive in several writes. Tests clear the text between steps
    // to look at one step alone.
    host(u).written.append(reinterpret_cast<const char*>(bytes), length);
}
// Records the request's flags, then replies before returning, offering data even if the request
// was not granted. The lengths 10 and 3 leave out the terminator and must change together with the
// texts.
void onRead(TesseltTerminal, void* u, const TesseltClipboardReadRequest* request) {
    host(u).granted = request->granted;
    host(u).passwordGiven = request->password_given;
    static const TesseltClipboardItem item{{reinterpret_cast<const uint8_t*>("text/plain"), 10},
                                           {reinterpret_cast<const uint8_t*>("a\nb"), 3}};
    TesseltClipboardReadReply reply{};
    reply.size = sizeof reply;
    reply.status = TESSELT_CLIPBOARD_READ_DATA;
    reply.items = &item;
    reply.item_count = 1;
    request->complete(request, &reply);
}
// Supplies the same four bytes whichever type is asked for. The newline and the final ESC are
// there to show what the paste does to them.
bool provide(void* u, const uint8_t*, size_t, TesseltPasteAppendFn append, void* context) {
    ++host(u).providerCalls;
    return append(context, reinterpret_cast<const uint8_t*>("a\nb\x1b"), 4);
}

class PasteEventTest : public CApiTerminalTest {
  protected:
    // No read callback is registered here; a test that needs one adds it. GoogleTest builds a new
    // fixture for each test, so recorder starts out empty.
    void SetUp() override {
        make(20, 4);
        ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_USERDATA, &recorder), TESSELT_SUCCESS);
        ASSERT_EQ(
            tesselt_terminal_set(term, TESSELT_OPT_WRITE, reinterpret_cast<const void*>(&onWrite)),
            TESSELT_SUCCESS);
    }
    void feed(std::string_view bytes) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size());
    }
    // Offers two types, with the image first. The provider writes to the same recorder as the
    // terminal callbacks.
    TesseltResult paste(uint32_t clipboard, TesseltPasteSource source, bool* pasted) {
        static const TesseltString types[] = {{reinterpret_cast<const uint8_t*>("image/png"), 9},
                                              {reinterpret_cast<const uint8_t*>("text/plain"), 10}};
        TesseltPasteOptions options{};
        options.size = sizeof options;
        options.clipboard = clipboard;
        options.source = source;
        options.types = types;
        options.type_count = 2;
        options.provider = provide;
        options.provider_userdata = &recorder;
        options.allow_unsafe = 1;
        return tesselt_terminal_paste(term, &options, pasted);
    }
    Host recorder;
};

TEST_F(PasteEventTest, WithoutReadCallbackTheTextIsPasted) {
    feed("\x1b[?5522h\x1b[?2004h");
    bool pasted = false;
    EXPECT_EQ(paste(0, TESSELT_PASTE_CLIPBOARD, &pasted), TESSELT_SUCCESS);
    EXPECT_TRUE(pasted);
    EXPECT_EQ(recorder.providerCalls, 1);
    // In a bracketed paste the newline is kept, while the ESC becomes a space and so cannot begin
    // a sequence of its own.
    EXPECT_EQ(recorder.written, "\x1b[200~a\nb \x1b[201~");
}

TEST_F(PasteEventTest, WithReadCallbackThePasteIsAnnouncedAndReadOnce) {
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CLIPBOARD_READ,
                                   reinterpret_cast<const void*>(&onRead)),
              TESSELT_SUCCESS);
    // Paste events off, or typed text: the ordinary paste.
    bool pasted = false;
    EXPECT_EQ(paste(0, TESSELT_PASTE_CLIPBOARD, &pasted), TESSELT_SUCCESS);
    // Without brackets the newline is sent as a carriage return, as the Enter key would send it.
    EXPECT_EQ(recorder.written, "a\rb ");
    recorder.written.clear();
    feed("\x1b[?5522h");
    EXPECT_EQ(paste(0, TESSELT_PASTE_TEXT_INPUT, &pasted), TESSELT_SUCCESS);
    EXPECT_EQ(recorder.written, "a\rb ");
    recorder.written.clear();
    EXPECT_EQ(recorder.providerCalls, 2);

    EXPECT_EQ(paste(1, TESSELT_PASTE_CLIPBOARD, &pasted), TESSELT_SUCCESS);
    EXPECT_TRUE(pasted);
    EXPECT_EQ(recorder.providerCalls, 2);  // the provider is not asked
    // OK with loc and the password, the offered types, DONE.
    const std::string& w = recorder.written;
    const size_t pw = w.find(":pw=");
    ASSERT_NE(pw, std::string::npos);
    // The password runs from just after the four characters of ":pw=" to the ESC of the
    // terminator: with pw at 40 and ESC at 76, the length is 76 - 40 - 4 = 32. It is a copy and
    // survives the clear below, whereas w is a reference to the cleared string.
    const std::string password = w.substr(pw + 4, w.find('\x1b', pw) - pw - 4);
    EXPECT_EQ(password.size(), 32u);  // base64 of 22 characters
    EXPECT_EQ(w, "\x1b]5522;type=read:status=OK:loc=primary:pw=" + password + "\x1b\\" +
                     "\x1b]5522;type=read:status=DATA:mime=Lg==:pw=" + password +
                     ";aW1hZ2UvcG5nIHRleHQvcGxhaW4K\x1b\\" +
                     "\x1b]5522;type=read:status=DONE:pw=" + password + "\x1b\\");

    // The program reads with the password (and a name): granted once, then no longer.
    recorder.written.clear();
    const std::string read =
        "\x1b]5522;type=read:pw=" + password + ":name=eA==;dGV4dC9wbGFpbg==\x07";
    feed(read);
    EXPECT_TRUE(recorder.granted);
    EXPECT_TRUE(recorder.passwordGiven);
    EXPECT_NE(recorder.written.find("status=DATA:mime=dGV4dC9wbGFpbg==:pw="), std::string::npos);
    // Sends identical bytes again. granted was true, so it can only turn false if the callback ran
    // a second time and was told that the password no longer counts.
    feed(read);
    EXPECT_FALSE(recorder.granted);
}

}  // namespace
}  // namespace zaririrovi::testing
