/*
 * Drives DndExchange with the metadata and payload of OSC 72 drag-and-drop messages and checks the
 * answers, the reported events and the stored state. Messages go through Exchange::send, which
 * returns the answers to that one message while events pile up until a test clears them. State
 * carries over between messages, so their order matters: t=a creates it, t=m fills the offered
 * list, the test sets the offer directly, and t=r requests data or finishes the drop.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Base64Encoder.h"
#include "support/FailingAllocator.h"
#include "support/ReplyTestSupport.h"
#include "terminal/DndExchange.h"

namespace zaririrovi {
namespace {

using testing::CoreLogLines;
using testing::FailingAllocator;
using testing::RecordingSink;

// Closes an answer when the request did not end in BEL; requests sent with `bel` set are answered
// with \x07 instead.
constexpr std::string_view ST = "\x1b\\";

// The '?' filler should be fully overwritten, so a wrong encoded length would show up in the
// comparison.
std::string base64(std::string_view bytes) {
    std::string out(base64EncodedLength(bytes.size()), '?');
    base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
    return out;
}

// One exchange with a recording host.
struct Exchange {
    // Declared before `dnd`, which is built on it, and so destroyed after it.
    FailingAllocator allocator{heapAllocator()};
    DndExchange dnd{allocator};
    RecordingSink sink;
    std::vector<DndEvent> events;

    // A missing payload (nullopt) is distinct from an empty one: the BuffersStopAtTheLimit test
    // ends a list with "".
    std::vector<std::string> send(std::string_view metadata,
                                  std::optional<std::string_view> payload = std::nullopt,
                                  bool bel = false) {
        sink.writes.clear();
        if (auto event = dnd.handle(metadata, payload, bel, sink.sink())) events.push_back(*event);
        return sink.writes;
    }
};

// Covers messages that arrive before any t=a. They may be answered, but must neither report an
// event nor create state.
TEST(DndExchange, AnswersQueriesAndRefusals) {
    struct Case {
        std::string_view metadata;
        bool bel;
        std::vector<std::string> answer;
    };
    // Common tail of the refusals; what comes before it echoes the request's own keys.
    const std::string eperm = ":m=0;EPERM:drag out is not supported by this terminal";
    // Keys with value 0 are left out of the echo, so i=0 is answered like a missing i. The x value
    // 4294967296 is 2^32, one more than 32 bits can hold.
    const Case cases[] = {
        {"t=q:i=7", true, {"\x1b]72;t=q:i=7\x07"}},
        {"t=q:i=7", false, {"\x1b]72;t=q:i=7\x1b\\"}},
        {"t=q:i=0", false, {"\x1b]72;t=q\x1b\\"}},
        {"t=q", true, {"\x1b]72;t=q\x07"}},
        {"t=p:i=3", false, {"\x1b]72;t=E:i=3" + eperm + std::string(ST)}},
        {"t=P:x=2:y=-1", true, {"\x1b]72;t=E:x=2:y=-1" + eperm + "\x07"}},
        {"t=o:x=0", false, {"\x1b]72;t=E" + eperm + std::string(ST)}},
        {"t=o:x=4", false, {}},
        {"t=r:x=1", false, {"\x1b]72;t=R:x=1:m=0;ENOENT:no drop data available\x1b\\"}},
        {"t=r:y=5", false, {"\x1b]72;t=R:y=5:m=0;EINVAL:remote drop data is not supported\x1b\\"}},
        // Y wins over y; x is echoed as well.
        {"t=r:x=2:y=5:Y=-4", false,
         {"\x1b]72;t=R:x=2:Y=-4:m=0;EINVAL:remote drop data is not supported\x1b\\"}},
        {"t=r:x=0", false, {}},
        {"t=E", false, {}},
        {"t=M:i=1", false, {}},
        {"t=R", false, {}},
        {"t=e", false, {}},
        {"t=k", false, {}},
        {"t=m", false, {}},  // no state yet
        {"i=4", false, {}},  // no type
        // Malformed metadata drops the message.
        {"t=q:x=4294967296", false, {}},
        {"t=Z", false, {}},
        {"t=q:i", false, {}},
        {"t=q:i=1x", false, {}},
        {"t=q:z=1", false, {}},
    };
    // Each case gets a new exchange, so none can depend on state left by another.
    for (const Case& c : cases) {
        Exchange exchange;
        EXPECT_EQ(exchange.send(c.metadata, std::nullopt, c.bel), c.answer) << c.metadata;
        EXPECT_TRUE(exchange.events.empty()) << c.metadata;
        EXPECT_EQ(exchange.dnd.state(), nullptr) << c.metadata;
    }
}

// With m=1 more chunks follow, and the event waits for the chunk that ends the list.
TEST(DndExchange, AcceptedTypesAcrossChunksReportOnce) {
    Exchange exchange;
    // Chunks are joined byte for byte, so the space between the two types has to come from the
    // payload.
    EXPECT_TRUE(exchange.send("t=a:i=9:m=1", "text/plain ").empty());
    // Fatal on failure, because the lines below dereference the state.
    ASSERT_NE(exchange.dnd.state(), nullptr);
    EXPECT_TRUE(exchange.events.empty());
    // A continuation chunk without t still belongs to t=a.
    EXPECT_TRUE(exchange.send("m=0", "text/uri-list").empty());
    EXPECT_EQ(exchange.dnd.state()->acceptedTypes.view(), "text/plain text/uri-list");
    // The second chunk carried no i, so the id of the first one stays.
    EXPECT_EQ(exchange.dnd.state()->id, 9u);
    EXPECT_EQ(exchange.events, std::vector<DndEvent>{DndEvent::acceptedTypesChanged});
    EXPECT_FALSE(exchange.dnd.state()->continuationPending);

    // A new t=a replaces the list; x=1 is ignored.
    exchange.send("t=a:i=2", "image/png");
    exchange.send("t=a:x=1:i=3", "ignored");
    EXPECT_EQ(exchange.dnd.state()->acceptedTypes.view(), "image/png");
    EXPECT_EQ(exchange.dnd.state()->id, 2u);
    EXPECT_EQ(exchange.events.size(), 2u);

    // t=A frees the state and reports; again without state does nothing.
    exchange.send("t=A");
    EXPECT_EQ(exchange.dnd.state(), nullptr);
    // Counts the text buffers as well as the state itself, so a leaked list would fail here.
    EXPECT_EQ(exchange.allocator.liveBlocks(), 0u);
    EXPECT_EQ(exchange.allocator.mismatchedFrees(), 0u);
    exchange.send("t=A");
    EXPECT_EQ(exchange.events, (std::vector<DndEvent>{DndEvent::acceptedTypesChanged,
                                                      DndEvent::acceptedTypesChanged,
                                                      DndEvent::acceptedTypesChanged}));
}

TEST(DndExchange, FullResetForgetsContinuation) {
    Exchange exchange;
    exchange.send("t=a:m=1", "a ");
    // Drops only the pending continuation; the text received so far stays, as checked below.
    exchange.dnd.cancelContinuation();
    // Without the continuation, "m=0" has no type and is dropped.
    exchange.send("m=0", "b");
    EXPECT_EQ(exchange.dnd.state()->acceptedTypes.view(), "a ");
    EXPECT_TRUE(exchange.events.empty());
}

TEST(DndExchange, MimeListCompletes) {
    Exchange exchange;
    // Creates the state first, since t=m is ignored without one.
    exchange.send("t=a", "text/plain");
    exchange.events.clear();
    exchange.send("t=m:o=2:m=1", "text/plain ");
    EXPECT_TRUE(exchange.dnd.state()->listInProgress);
    exchange.send("m=0", "image/png");
    const DndState& state = *exchange.dnd.state();
    // Spaces become NUL terminators, one after each entry: 10 + 1 + 9 + 1 = 21 bytes. The length
    // is explicit because a plain literal would stop at the first NUL.
    EXPECT_EQ(state.mimeList.view(), std::string_view("text/plain\0image/png\0", 21));
    // Set by the first chunk and kept, although the closing chunk has no o.
    EXPECT_EQ(state.operation, 2);
    EXPECT_FALSE(state.listInProgress);
    EXPECT_TRUE(state.listAnnounced);
    EXPECT_EQ(exchange.events, std::vector<DndEvent>{DndEvent::mimeListComplete});

    // Unknown operations are kept as 0; a new list starts empty.
    exchange.send("t=m:o=7", "a b");
    EXPECT_EQ(exchange.dnd.state()->operation, 0);
    EXPECT_EQ(exchange.dnd.state()->mimeList.view(), std::string_view("a\0b\0", 4));
}

// Runs a whole drop once for each way of finishing it: accept, list, offer, requests, finish.
TEST(DndExchange, DropDataAndFinish) {
    // 3072 is divisible by three, so the first chunk encodes to 4096 characters without padding
    // and the encoded pieces can be joined.
    const std::string big(5000, 'x');  // two base64 chunks (3072 + 1928 bytes)
    // Requests count from one: x=1 is "hello", x=2 the big item and x=3 the empty one.
    const std::string_view mimes[] = {"text/plain", "application/octet-stream", "empty"};
    const DndDropItem items[] = {{"text/plain", "hello"}, {"application/octet-stream", big},
                                 {"empty", ""}};
    struct Finish {
        std::string_view metadata;
        std::optional<DndEvent> event;
    };
    const Finish finishes[] = {{"t=r", DndEvent::dropFinished},
                               {"t=r:o=1", DndEvent::dropFinishedOperation1},
                               {"t=r:o=2", DndEvent::dropFinishedOperation2}};
    for (const Finish& finish : finishes) {
        Exchange exchange;
        exchange.send("t=a:i=5", "text/plain");
        exchange.send("t=m:o=1", "text/plain");
        exchange.events.clear();
        // Plays the host's part by placing the data in the state, which exists only because of the
        // t=a above.
        exchange.dnd.state()->offer = {mimes, items, true};

        // The data and an empty closing message arrive in one write. The id 5 comes from t=a, as
        // the request has none.
        EXPECT_EQ(exchange.send("t=r:x=1"),
                  std::vector<std::string>{"\x1b]72;t=r:x=1:i=5:m=0;" + base64("hello") +
                                           "\x1b\\\x1b]72;t=r:x=1:i=5\x1b\\"});
        // BEL ends every message of the answer, including the inner chunk; m=1 marks that more
        // data follows.
        EXPECT_EQ(exchange.send("t=r:x=2", std::nullopt, true),
                  std::vector<std::string>{"\x1b]72;t=r:x=2:i=5:m=1;" +
                                           base64(std::string_view(big).substr(0, 3072)) +
                                           "\x07\x1b]72;t=r:x=2:i=5:m=0;" +
                                           base64(std::string_view(big).substr(3072)) +
                                           "\x07\x1b]72;t=r:x=2:i=5\x07"});
        // An empty item has no data message, just the closing one.
        EXPECT_EQ(exchange.send("t=r:x=3"),
                  std::vector<std::string>{"\x1b]72;t=r:x=3:i=5\x1b\\"});
        for (std::string_view outside : {"t=r:x=4", "t=r:x=-1"}) {
            // Skips the four characters of "t=r:" to leave the echoed part, such as "x=4".
            const std::string x(outside.substr(4));
            EXPECT_EQ(exchange.send(outside),
                      std::vector<std::string>{"\x1b]72;t=R:" + x +
                                               ":i=5:m=0;ENOENT:drop data request index out of "
                                               "bounds\x1b\\"});
        }
        EXPECT_TRUE(exchange.send(finish.metadata).empty());
        EXPECT_EQ(exchange.events, std::vector<DndEvent>{*finish.event});
        // Finishing clears the drop but keeps the state and its id, which is why the later error
        // still carries i=5.
        const DndState& state = *exchange.dnd.state();
        EXPECT_FALSE(state.offer.offered);
        EXPECT_EQ(state.mimeList.size(), 0u);
        EXPECT_EQ(state.operation, 0);
        EXPECT_FALSE(state.listAnnounced);
        // The drop is gone: a request now finds nothing, a second finish reports nothing.
        EXPECT_EQ(exchange.send("t=r:x=1"),
                  std::vector<std::string>{
                      "\x1b]72;t=R:x=1:i=5:m=0;ENOENT:no drop data available\x1b\\"});
        exchange.send(finish.metadata);
        EXPECT_EQ(exchange.events.size(), 1u);
    }
}

TEST(DndExchange, BuffersStopAtTheLimit) {
    Exchange exchange;
    const std::string half(DndState::bufferLimit / 2, 'a');
    // Two halves fill the buffer exactly, so the next byte is the first that does not fit.
    exchange.send("t=a:m=1", half);
    exchange.send("m=1", half);
    EXPECT_EQ(exchange.dnd.state()->acceptedTypes.size(), DndState::bufferLimit);
    // One byte more is dropped, and the last chunk reports nothing then.
    exchange.send("m=0", "b");
    EXPECT_EQ(exchange.dnd.state()->acceptedTypes.size(), DndState::bufferLimit);
    EXPECT_TRUE(exchange.events.empty());

    exchange.send("t=m:m=1", half);
    exchange.send("m=1", half);
    // Here the overflow hits a middle chunk. The empty last chunk needs no room, so the list still
    // completes, unlike the t=a case above.
    exchange.send("m=1", "c");
    EXPECT_EQ(exchange.dnd.state()->mimeList.size(), DndState::bufferLimit);
    exchange.send("m=0", "");
    EXPECT_EQ(exchange.events, std::vector<DndEvent>{DndEvent::mimeListComplete});
}

TEST(DndExchange, AllocationFailureIsLoggedWithoutAnswer) {
    CoreLogLines log;
    Exchange exchange;
    // The state itself, then its buffer.
    for (size_t failing : {0u, 1u}) {
        // Frees any state left by the previous pass, so that t=a has to allocate again.
        exchange.send("t=A");
        exchange.events.clear();
        log.lines.clear();
        // The number of allocations that still succeed: 0 fails the state, 1 lets it through and
        // fails its buffer.
        exchange.allocator.failAfter(failing);
        EXPECT_TRUE(exchange.send("t=a", "text/plain").empty());
        EXPECT_TRUE(exchange.events.empty());
        EXPECT_EQ(log.lines, std::vector<std::string>{
                                 "stream_terminal: error handling kitty dnd err=error.OutOfMemory"});
    }
    // The answer buffer: drop data outgrows its inline storage.
    const std::string data(2000, 'd');
    const DndDropItem items[] = {{"text/plain", data}};
    exchange.send("t=a");
    exchange.dnd.state()->offer = {{}, items, true};
    log.lines.clear();
    // Switched on only now, because creating the state had to succeed. The 2000 bytes need 2668
    // base64 characters.
    exchange.allocator.failAll(true);
    // No partial answer may reach the sink when the buffer cannot grow.
    EXPECT_TRUE(exchange.send("t=r:x=1").empty());
    exchange.allocator.failAll(false);
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace zaririrovi
