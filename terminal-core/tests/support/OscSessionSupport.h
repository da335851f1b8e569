// Byte streams fed to a terminal made through the C interface, with what the host sees: the
// title and working-directory callbacks (with the value the host reads back inside them), the
// bytes written to the program, and the data ids of title, working directory, colours, pointer
// shape and the handler's error flag afterwards.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "c-api/TerminalHandle.h"
#include "zaririrovi.h"

namespace zaririrovi::testing {

inline const std::string ESC = "\x1b";
inline const std::string ST = ESC + "\\";
// An OSC with its body, ended by BEL unless told otherwise.
inline std::string osc(std::string_view body, std::string_view end = "\x07") {
    return ESC + "]" + std::string(body) + std::string(end);
}

struct OscOutcome {
    std::vector<std::string> events;  // "title <text>", "pwd <text>" in callback order
    std::string written;              // every byte written to the program, concatenated
    size_t writeCalls = 0;
    std::string title;
    std::string pwd;
    uint32_t pointerShape = 0;
    bool handlerError = false;
    std::string palette;  // 768 bytes
    std::optional<std::array<uint8_t, 3>> foreground;
    std::optional<std::array<uint8_t, 3>> background;
    std::optional<std::array<uint8_t, 3>> cursor;

    friend bool operator==(const OscOutcome&, const OscOutcome&) = default;
};

class OscSession final {
  public:
    // With a write callback unless told otherwise; a null allocator is the C heap.
    explicit OscSession(const TesseltAllocator* allocator = nullptr, bool withWrite = true) {
        EXPECT_EQ(tesselt_terminal_new(allocator, &term, 20, 4), TESSELT_SUCCESS);
        set(TESSELT_OPT_USERDATA, this);
        set(TESSELT_OPT_TITLE_CHANGED, reinterpret_cast<const void*>(&onTitle));
        set(TESSELT_OPT_PWD_CHANGED, reinterpret_cast<const void*>(&onPwd));
        if (withWrite) set(TESSELT_OPT_WRITE, reinterpret_cast<const void*>(&onWrite));
    }
    ~OscSession() { tesselt_terminal_free(term); }
    OscSession(const OscSession&) = delete;
    OscSession& operator=(const OscSession&) = delete;

    void set(TesseltTerminalOption option, const void* value) {
        EXPECT_EQ(tesselt_terminal_set(term, option, value), TESSELT_SUCCESS);
    }
    void setColor(TesseltTerminalOption option, uint8_t r, uint8_t g, uint8_t b) {
        const TesseltColorRgb rgb{r, g, b};
        set(option, &rgb);
    }
    void feed(std::string_view bytes) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size());
    }

    std::string text(TesseltTerminalData id) const {
        TesseltString value{};
        EXPECT_EQ(tesselt_terminal_get(term, id, &value), TESSELT_SUCCESS);
        // The stored text is followed by a NUL the length leaves out.
        EXPECT_NE(value.ptr, nullptr);
        if (value.ptr == nullptr) return {};
        EXPECT_EQ(value.ptr[value.len], 0);
        return std::string(reinterpret_cast<const char*>(value.ptr), value.len);
    }
    std::optional<std::array<uint8_t, 3>> color(TesseltTerminalData id) const {
        TesseltColorRgb rgb{};
        const TesseltResult result = tesselt_terminal_get(term, id, &rgb);
        if (result == TESSELT_NO_VALUE) return std::nullopt;
        EXPECT_EQ(result, TESSELT_SUCCESS);
        return std::array<uint8_t, 3>{rgb.r, rgb.g, rgb.b};
    }
    std::array<uint8_t, 3> paletteEntry(uint8_t index) const {
        const std::string palette = outcome().palette;
        return {static_cast<uint8_t>(palette[index * 3]),
                static_cast<uint8_t>(palette[index * 3 + 1]),
                static_cast<uint8_t>(palette[index * 3 + 2])};
    }

    OscOutcome outcome() const {
        OscOutcome out;
        out.events = events;
        out.written = written;
        out.writeCalls = writeCalls;
        out.title = text(TESSELT_DATA_TITLE);
        out.pwd = text(TESSELT_DATA_PWD);
        EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_POINTER_SHAPE, &out.pointerShape),
                  TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_HANDLER_ERROR, &out.handlerError),
                  TESSELT_SUCCESS);
        TesseltColorRgb palette[256];
        EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_PALETTE, palette), TESSELT_SUCCESS);
        out.palette.assign(reinterpret_cast<const char*>(palette), sizeof palette);
        out.foreground = color(TESSELT_DATA_FOREGROUND);
        out.background = color(TESSELT_DATA_BACKGROUND);
        out.cursor = color(TESSELT_DATA_CURSOR_COLOR);
        return out;
    }

    TesseltTerminal term = nullptr;
    std::vector<std::string> events;
    std::string written;
    size_t writeCalls = 0;

  private:
    static OscSession& self(void* userdata) { return *static_cast<OscSession*>(userdata); }
    static void onTitle(TesseltTerminal, void* u) {
        self(u).events.push_back("title " + self(u).text(TESSELT_DATA_TITLE));
    }
    static void onPwd(TesseltTerminal, void* u) {
        self(u).events.push_back("pwd " + self(u).text(TESSELT_DATA_PWD));
    }
    static void onWrite(TesseltTerminal, void* u, const uint8_t* bytes, size_t length) {
        self(u).written.append(reinterpret_cast<const char*>(bytes), length);
        self(u).writeCalls += 1;
    }
};

// Feeds the stream whole to a new session, then split in two at every offset (each time to a
// new session prepared the same way), and expects the same outcome each time; returns the
// outcome of the whole stream. The split changes where writes happen, not what is written, so
// the write count is compared too.
inline OscOutcome feedAtEverySplit(std::string_view stream,
                                   const std::function<void(OscSession&)>& prepare = {}) {
    OscOutcome whole;
    {
        OscSession session;
        if (prepare) prepare(session);
        session.feed(stream);
        whole = session.outcome();
    }
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        OscSession session;
        if (prepare) prepare(session);
        session.feed(stream.substr(0, cut));
        session.feed(stream.substr(cut));
        EXPECT_EQ(session.outcome(), whole) << "split at byte " << cut;
        if (::testing::Test::HasFailure()) break;
    }
    return whole;
}

inline std::array<uint8_t, 3> rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

}  // namespace zaririrovi::testing
