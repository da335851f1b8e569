/*
 * Drives a real terminal with seeded random control traffic, and with one fixed script under
 * failing allocations, and checks that its state stays intact. The generator produces one short
 * string per call; the harness feeds it through the stream, counts the replies, and compares
 * allocator counts when it is destroyed. Screen, region and drag-and-drop limits are checked
 * between feeds, while leaks show only at destruction, so each seed or failure point gets a
 * terminal of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "stream/TerminalVtStream.h"
#include "support/FailingAllocator.h"
#include "support/ScreenIntegrity.h"
#include "terminal/Terminal.h"

namespace zaririrovi::testing {
namespace {

// Random mode, report, DCS, OSC 7501 and OSC 72 traffic mixed with text and cursor motion,
// through the whole stream into a real terminal with every host slot installed.
class TrafficGenerator {
public:
    explicit TrafficGenerator(uint32_t seed) : random_(seed) {}

    // The ten outcomes are equally likely, so cases that share a body come up twice as often:
    // modes and drag-and-drop each make up about a fifth of the traffic.
    std::string next() {
        switch (below(10)) {
            case 0:
            case 1:
                return modes();
            case 2:
                return pick({"\x1b[c", "\x1b[>c", "\x1b[=c", "\x1b[5n", "\x1b[6n", "\x1b[?6n",
                             "\x1b[?996n", "\x1b[?998n", "\x1b[>q"});
            case 3:
                return dcs();
            case 4:
            case 5:
                return dragAndDrop();
            case 6:
                return std::string("\x1b]7501;?") + terminator();
            case 7:
                // The ranges go past the edges on purpose: rows up to 29 on screens of 5 to 16,
                // zeros, and reversed pairs such as 20;5 for a region.
                return "\x1b[" + std::to_string(below(30)) + ";" + std::to_string(below(90)) +
                       pick({"H", "r", "s"});
            case 8:
                // A full reset comes about once in 400 calls, rare enough for modes and regions to
                // build up in between. The literal is split because c is a hex digit.
                return below(40) == 0 ? "\x1b" "c" : "\r\n";
            default:
                return text(below(30));
        }
    }

private:
    // The range is 0 to n - 1 inclusive, and n must not be 0, since n - 1 would wrap to the
    // largest value.
    uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
    template <size_t N>
    std::string pick(const char* const (&options)[N]) {
        return options[below(N)];
    }
    std::string terminator() { return below(2) == 0 ? "\x07" : "\x1b\\"; }
    // Characters run from 0x20 to 0x7E, so the text holds no control byte that could end a
    // surrounding sequence early.
    std::string text(uint32_t length) {
        std::string out;
        for (uint32_t i = 0; i < length; ++i) out += static_cast<char>(0x20 + below(95));
        return out;
    }
    std::string number() {
        static const char* const known[] = {"1",    "3",    "6",    "9",    "12",   "25",
                                            "40",   "47",   "69",   "1000", "1002", "1003",
                                            "1005", "1006", "1015", "1016", "1047", "1048",
                                            "1049", "2026", "2033", "2048", "5522", "4"};
        // A quarter of the numbers are arbitrary and reach 69999, past the 65535 that fits in 16
        // bits.
        if (below(4) == 0) return std::to_string(below(70000));
        return pick(known);
    }
    std::string modes() {
        std::string out = "\x1b[";
        // One sequence in five omits the question mark, which changes the meaning of the final
        // letter: with it, s and r save and restore modes, without it they set margins or a
        // region.
        if (below(5) != 0) out += '?';
        const uint32_t count = 1 + below(4);
        for (uint32_t i = 0; i < count; ++i) {
            if (i > 0) out += ';';
            out += number();
        }
        if (below(6) == 0) return out + "$p";
        return out + pick({"h", "l", "s", "r"});
    }
    std::string dcs() {
        std::string out = below(2) == 0 ? "\x1bP$q" : "\x1bP+q";
        const uint32_t length = below(12);
        for (uint32_t i = 0; i < length; ++i) out += "0123456789ABCDEFmrs q;\""[below(23)];
        // Besides the proper terminator, the string may end with CAN or SUB, which abort it
        // midway.
        return out + pick({"\x1b\\", "\x18", "\x1a"});
    }
    std::string dragAndDrop() {
        std::string out = "\x1b]72;";
        const uint32_t pairs = below(4);
        for (uint32_t i = 0; i < pairs; ++i) {
            if (i > 0) out += ':';
            const char key = "tixyXYomz"[below(9)];
            out += key;
            // One pair in twenty loses its equals sign, leaving a key that runs straight into its
            // value.
            if (below(20) != 0) out += '=';
            if (key == 't') {
                out += "AEMPRaekmopqrZ"[below(14)];
            } else {
                if (below(4) == 0) out += '-';
                // 4294967296 is one more than a 32-bit unsigned value can hold, so it tests
                // overflow in number parsing, at times with a minus sign before it.
                out += below(10) == 0 ? "4294967296" : std::to_string(below(6));
            }
        }
        // About two in three messages carry a payload, and a third of those are 5,000 characters
        // long, to press on the buffer limits that expectTerminalIntact checks.
        if (below(3) != 0) out += ";" + text(below(3) == 0 ? 5000 : 40);
        return out + terminator();
    }

    std::mt19937 random_;
};

void expectScreenIntact(Screen& s) {
    expectScreenPagesIntact(s);
    EXPECT_LT(s.cursor().x, s.cols());
    EXPECT_LT(s.cursor().y, s.rows());
}

void expectTerminalIntact(Terminal& t) {
    expectScreenIntact(t.primary());
    if (t.alternate() != nullptr) expectScreenIntact(*t.alternate());
    EXPECT_EQ(t.screen().cols(), t.cols());
    EXPECT_LE(t.region.bottom, t.rows() - 1);
    EXPECT_LE(t.region.right, t.cols() - 1);
    // The state can be null, and then there are no buffers to measure.
    if (const DndState* dnd = t.dragAndDrop().state()) {
        EXPECT_LE(dnd->acceptedTypes.size(), DndState::bufferLimit);
        EXPECT_LE(dnd->mimeList.size(), DndState::bufferLimit + 1);
    }
}

// Members are declared in order of dependence: the terminal uses both allocators and the stream
// uses the terminal. The reply sink keeps the address of this object, which stays valid because
// the unique_ptr members and the declared destructor rule out copying and moving.
struct HostileTerminal {
    FailingAllocator general{heapAllocator()};
    FailingAllocator pages{pageAllocator()};
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<TerminalVtStream> vt;
    size_t replies = 0;
    bool everyReplyStartsWithEsc = true;

    HostileTerminal(uint16_t cols, uint16_t rows) {
        terminal = std::make_unique<Terminal>(general, pages);
        TerminalOptions options;
        options.columns = cols;
        options.rows = rows;
        EXPECT_EQ(terminal->init(std::move(options)), Status::success());
        vt = std::make_unique<TerminalVtStream>(*terminal);
        StreamHost& host = vt->handler().host;
        host.writePty = ReplySink{this, [](void* self, const uint8_t* bytes, size_t length) {
                                      auto& t = *static_cast<HostileTerminal*>(self);
                                      t.replies += 1;
                                      // The length is tested first so that an empty reply counts
                                      // as a failure without its first byte being read.
                                      if (length == 0 || bytes[0] != 0x1B) {
                                          t.everyReplyStartsWithEsc = false;
                                      }
                                  }};
        host.deviceAttributesQuery = [](DeviceAttributes&) { return false; };
        host.sizeQuery = [] { return std::optional<SizeReport>(SizeReport{24, 80, 9, 18}); };
        host.colorSchemeQuery = [] { return std::optional<uint32_t>(1); };
        host.synchronizedOutputChanged = [](bool) {};
        host.dragAndDropEvent = [](uint8_t) {};
        host.agentStatus = [](const AgentStatusReport&) {};
    }
    // Members are normally destroyed after this body has run, when it would be too late to count.
    // The stream goes first, then the terminal it refers to, and only then must the allocators
    // hold no live blocks.
    ~HostileTerminal() {
        vt.reset();
        terminal.reset();
        EXPECT_EQ(general.liveBlocks(), 0u);
        EXPECT_EQ(pages.liveBlocks(), 0u);
        EXPECT_EQ(general.mismatchedFrees(), 0u);
    }

    void feed(std::string_view bytes) {
        vt->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

TEST(StreamModesHostileInput, RandomTrafficKeepsTheTerminalIntact) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        HostileTerminal h(static_cast<uint16_t>(20 + seed * 7), static_cast<uint16_t>(4 + seed));
        TrafficGenerator generator(seed);
        for (int batch = 0; batch < 20; ++batch) {
            for (int i = 0; i < 40; ++i) h.feed(generator.next());
            expectTerminalIntact(*h.terminal);
        }
        // Without any reply the flag below would keep its initial true and prove nothing, so at
        // least one is required.
        EXPECT_GT(h.replies, 0u) << seed;
        EXPECT_TRUE(h.everyReplyStartsWithEsc) << seed;
    }
}

TEST(StreamModesHostileInput, AllocationFailuresAtEveryStepLeakNothing) {
    // The script switches screens through different modes, sends a drag-and-drop message in two
    // parts, and sets mode 40 before mode 3 because the column switch depends on it.
    const std::string traffic =
        "ab\x1b[?1049hcd\x1b[?1047l\x1b[?47h\x1b]72;t=a:m=1;text/plain \x07\x1b]72;m=0;x\x07"
        "\x1b]72;t=m;a b\x1b\\\x1b[?40;3h\x1b[?3l\x1b[?1049l\x1b[c\x1bP+q436F;544E\x1b\\";
    for (size_t failing = 0; failing < 40; ++failing) {
        HostileTerminal h(12, 4);
        h.vt->handler().host.deviceAttributesQuery = [](DeviceAttributes&) { return false; };
        // Failures are armed only after the constructor has initialised the terminal, so they
        // strike the traffic and not the setup. The number grows by one each round to move the
        // failure along, and the destructor then looks for leaks.
        h.general.failAfter(failing);
        h.feed(traffic);
        expectTerminalIntact(*h.terminal);
    }
}

}  // namespace
}  // namespace zaririrovi::testing
