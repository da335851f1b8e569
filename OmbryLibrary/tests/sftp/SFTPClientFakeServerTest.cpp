// The session against a server the test plays: ids, the handshake's leniency, silence and the
// deadline, broken and hostile replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "OmbryLibrary/sftp/SFTPChild.h"
#include "OmbryLibrary/sftp/SFTPDecoders.h"
#include "OmbryLibrary/sftp/SFTPReader.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using SFTP::Failure;
using SFTP::PacketType;

// Lays the pairs end to end as SFTP strings, each a four-byte length and its bytes: {"a@x", "1"}
// becomes 4 + 3 + 4 + 1 = 12 bytes. Order and repeated names are kept, which the handshake test
// relies on.
Bytes extensionPairs(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    Bytes bytes;
    for (const auto& [name, data] : pairs) {
        SFTP::appendString(name, bytes);
        SFTP::appendString(data, bytes);
    }
    return bytes;
}

// A handle means nothing to the client, so one fixed byte serves for files and directories alike.
void replyHandle(FakeSFTPServer& server, std::uint32_t id) {
    server.reply(PacketType::handle, id, [](Bytes& to) { SFTP::appendString("h", to); });
}

// The string length always matches the bytes sent here; a reply that lies about its length has to
// be built by hand.
void replyData(FakeSFTPServer& server, std::uint32_t id, std::size_t size, char fill = 'd') {
    server.reply(PacketType::data, id,
                 [&](Bytes& to) { SFTP::appendString(std::string(size, fill), to); });
}

// The offset of a READ packet (type, id, handle string, offset).
std::uint64_t readOffset(const Bytes& packet) {
    // Five bytes are skipped: the type and the four-byte id. The handle string must then be read,
    // though its value is dropped, because its length decides where the offset starts; with the
    // handle "h" that is 5 + 4 + 1 = byte 10.
    SFTP::Reader reader(std::span<const std::uint8_t>(packet).subspan(5));
    reader.readBytes();
    return reader.readUInt64();
}

TEST(SFTPClientFakeServerTest, HandshakeKeepsPairsUpToABrokenOneAndAnyVersion) {
    FakeSFTPServer server;
    // The name a@x comes twice, and the expected map holds "3", so the later value wins.
    Bytes pairs = extensionPairs({{"a@x", "1"}, {"b@x", "2"}, {"a@x", "3"}});
    // The length promises nine bytes and one follows. The pairs before it must survive, and the
    // handshake must not fail.
    pairs.insert(pairs.end(), {0, 0, 0, 9, 'c'});  // a name cut short
    // The server side needs its own thread, since handshake() blocks until the answer arrives.
    // Version 4 is passed to show that a number other than 3 is accepted and reported as sent.
    std::thread serverSide([&] { server.answerHandshake(4, pairs); });
    server.client->handshake();
    serverSide.join();
    EXPECT_EQ(server.client->serverVersion(), 4u);
    EXPECT_EQ(server.client->extensions(),
              (std::map<std::string, std::string>{{"a@x", "3"}, {"b@x", "2"}}));
}

TEST(SFTPClientFakeServerTest, HandshakeRefusesAnotherType) {
    FakeSFTPServer server;
    std::thread serverSide([&] {
        server.readPacket();
        // A STATUS packet, type 101, where VERSION belongs; the failure names the type that came.
        server.replyStatus(0, 0);
    });
    EXPECT_EQ(failureOf([&] { server.client->handshake(); }), Failure::unexpected(101));
    serverSide.join();
}

TEST(SFTPClientFakeServerTest, IdsStartAtOneAndWrapPastZero) {
    FakeSFTPServer server;
    // Filled by the server thread and read after join(), so it needs no lock.
    std::vector<std::uint32_t> ids;
    std::thread serverSide([&] {
        server.answerHandshake();
        for (int request = 0; request < 3; ++request) {
            const Bytes packet = server.readPacket();
            ids.push_back(FakeSFTPServer::idOf(packet));
            server.replyStatus(ids.back(), 0);
        }
    });
    server.client->handshake();
    server.client->remove("/a");
    // The next request uses the largest id. Adding one gives 0, which the client passes over, so
    // the last request carries 1 again.
    server.client->setNextID(0xFFFFFFFF);
    server.client->remove("/b");
    server.client->remove("/c");
    serverSide.join();
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 0xFFFFFFFF, 1}));
}

TEST(SFTPClientFakeServerTest, StrayTruncatedAndRepeatedRepliesAreDropped) {
    FakeSFTPServer server;
    std::thread serverSide([&] {
        server.answerHandshake();
        const Bytes packet = server.readPacket();
        // The pending request is the first one and has id 1. Status 4 is a failure, so matching
        // this reply to the wrong request would make remove() throw.
        server.replyStatus(77, 4);                     // an id never sent
        server.writeRaw({0, 0, 0, 1, 101});            // no id at all
        server.writeRaw({0, 0, 0, 3, 101, 0, 0});      // id cut short
        server.writeRaw({0, 0, 0, 5, 2, 0, 0, 0, 3});  // a second VERSION
        // The real answer comes last on the same stream, so remove() can return only if the reader
        // got past the four packets before it.
        server.replyStatus(FakeSFTPServer::idOf(packet), 0);
    });
    server.client->handshake();
    // One bad reply must cost neither the waiting request nor the session.
    EXPECT_NO_THROW(server.client->remove("/x"));
    serverSide.join();
    EXPECT_FALSE(server.client->isClosed());
}

TEST(SFTPClientFakeServerTest, SilenceFailsEveryWaiterAtTheDeadline) {
    // The deadline is half a second. The server thread ends after the handshake and leaves the
    // stream open, so the waiters see silence and not an end of stream.
    FakeSFTPServer server(0.5);
    std::thread serverSide([&] { server.answerHandshake(); });
    server.client->handshake();
    serverSide.join();
    std::vector<std::thread> waiters;
    // Prefilled with a failure other than the expected one, so a slot that was not set properly
    // fails the comparison. Each thread writes its own element, and the vector is not resized
    // meanwhile.
    std::vector<Failure> failures(3, Failure::closed());
    for (int index = 0; index < 3; ++index)
        waiters.emplace_back(
            [&, index] { failures[index] = failureOf([&] { server.client->stat("/x"); }); });
    for (auto& waiter : waiters) waiter.join();
    for (const auto& failure : failures) EXPECT_EQ(failure, Failure::timedOut());
    EXPECT_TRUE(server.client->isClosed());
    // The timeout closed the session, so a later request fails at once with closed and does not
    // wait for a deadline of its own.
    EXPECT_EQ(failureOf([&] { server.client->stat("/x"); }), Failure::closed());
}

TEST(SFTPClientFakeServerTest, AReplyBeforeTheDeadlineKeepsTheSession) {
    FakeSFTPServer server(1.0);
    std::thread serverSide([&] {
        server.answerHandshake();
        const Bytes packet = server.readPacket();
        // Well inside the one-second deadline, yet long enough that the request is really waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.replyStatus(FakeSFTPServer::idOf(packet), 0);
    });
    server.client->handshake();
    server.client->remove("/x");
    serverSide.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // past the first deadline
    // About 1.5 seconds after the request was sent. A deadline left armed after its answer would
    // have closed the session by now.
    EXPECT_FALSE(server.client->isClosed());
}

// A silent child that ignores SIGTERM: the handshake times out, and the child is killed and
// reaped all the same.
TEST(SFTPClientFakeServerTest, SilentChildIsKilledAndReaped) {
    // A signal ignored by the shell stays ignored across exec, so sleep does not react to SIGTERM
    // either, and exec keeps the pid. The 600 seconds outlast the wait below, so the child cannot
    // simply have finished by itself.
    auto client =
        SFTPClient::launch("/bin/sh", {"-c", "trap '' TERM; exec sleep 600"}, std::nullopt, 0.3);
    // Taken now, because the client is gone by the time the process is looked for.
    const pid_t pid = client->child()->pid();
    EXPECT_EQ(failureOf([&] { client->handshake(); }), Failure::timedOut());
    client.reset();
    // A zombie still has its entry in /proc, so the entry disappears only when the child has been
    // both ended and waited for.
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); },
                           std::chrono::milliseconds(15'000)));
}

// The lengths are 0, the largest 32-bit value, and 0x00100401, which is 1,049,601 bytes. No body
// follows any of them and the stream stays open, so the client has to give up on the length alone.
TEST(SFTPClientFakeServerTest, AnImpossibleLengthClosesTheSession) {
    for (const Bytes& length :
         {Bytes{0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0, 0x10, 0x04, 0x01}}) {
        FakeSFTPServer server;
        std::thread serverSide([&] {
            server.answerHandshake();
            server.readPacket();
            server.writeRaw(length);
        });
        server.client->handshake();
        // Closed, not timed out: the waiter is failed as soon as the length is read.
        EXPECT_EQ(failureOf([&] { server.client->stat("/x"); }), Failure::closed());
        serverSide.join();
    }
}

TEST(SFTPClientFakeServerTest, EndOfStreamFailsWaitersWithClosed) {
    FakeSFTPServer server;
    std::thread serverSide([&] {
        server.answerHandshake();
        server.readPacket();
        // The length announces 20 bytes and a single one follows, so the reader is in the middle
        // of a packet when the stream ends.
        server.writeRaw({0, 0, 0, 20, 101});  // a packet cut off by the end
        server.closeReplies();
    });
    server.client->handshake();
    // The lost packet never carried an id, so the waiter fails because the session ended and not
    // because of a reply.
    EXPECT_EQ(failureOf([&] { server.client->stat("/x"); }), Failure::closed());
    serverSide.join();
}

// Answers OPEN with a handle, READs by `answer`, and CLOSE with ok; returns once CLOSE came.
void serveDownload(FakeSFTPServer& server,
                   const std::function<void(std::uint32_t id, std::uint64_t offset)>& answer) {
    server.answerHandshake();
    while (true) {
        const Bytes packet = server.readPacket();
        // An empty packet means the client's output has ended. Without this return a test whose
        // client closes early would hang in join().
        if (packet.empty()) return;
        const auto id = FakeSFTPServer::idOf(packet);
        switch (static_cast<PacketType>(packet[0])) {
            case PacketType::open:
                replyHandle(server, id);
                break;
            case PacketType::read:
                // The answer may be data, a status or nothing at all; the loop goes on to the next
                // packet either way.
                answer(id, readOffset(packet));
                break;
            case PacketType::close:
                server.replyStatus(id, 0);
                // Leaving here lets join() double as a check: it returns when the client has
                // closed its handle, also after a failed download.
                return;
            default:
                // Status 8 is "operation unsupported", so a request the test did not plan for is
                // answered and does not run into the deadline.
                server.replyStatus(id, 8);
        }
    }
}

TEST(SFTPClientFakeServerTest, ShortReadsLandAtTheirOffsets) {
    TemporaryFolder folder;
    // Five chunks of 32768 bytes, 163,840 in all. At 1000 bytes a reply it takes at least 164
    // replies, so the client must ask again for the rest of each chunk.
    constexpr std::uint64_t size = 5 * SFTPClient::chunkSize;
    // Every READ gets at most 1000 bytes of a file whose byte n is n mod 251.
    FakeSFTPServer server;
    std::thread serverSide([&] {
        serveDownload(server, [&](std::uint32_t id, std::uint64_t offset) {
            // Status 1 is end of file, the way a server says that nothing lies at this offset.
            if (offset >= size) return server.replyStatus(id, 1);
            // The last piece is shorter: at offset 163,000 there are 840 bytes left.
            const auto count = std::min<std::uint64_t>(1000, size - offset);
            server.reply(PacketType::data, id, [&](Bytes& to) {
                // A period of 251 divides neither 1000 nor 32768, so a piece written one reply or
                // one chunk away from its place shows up. With 256 a shift by a whole chunk would
                // go unseen, since 32768 is 128 times 256.
                Bytes data;
                for (std::uint64_t index = offset; index < offset + count; ++index)
                    data.push_back(static_cast<std::uint8_t>(index % 251));
                SFTP::appendBytes(data, to);
            });
        });
    });
    server.client->handshake();
    const auto local = (folder.path / "local").string();
    EXPECT_EQ(server.client->download("/remote", local, 0), size);
    serverSide.join();
    const std::string bytes = contentsOf(local);
    // Asserted first, so the loop below cannot index past the end.
    ASSERT_EQ(bytes.size(), size);
    for (std::uint64_t index = 0; index < size; ++index)
        ASSERT_EQ(static_cast<std::uint8_t>(bytes[index]), index % 251) << index;
}

TEST(SFTPClientFakeServerTest, EmptyOrOversizedDataIsMalformed) {
    // Zero bytes would neither move the download on nor mark the end of the file; one byte more
    // than a chunk is more than the client asked for.
    for (const std::size_t bad : {std::size_t{0}, SFTPClient::chunkSize + 1}) {
        TemporaryFolder folder;
        FakeSFTPServer server;
        std::thread serverSide([&] {
            serveDownload(server, [&](std::uint32_t id, std::uint64_t offset) {
                // The first chunk is good, so the failure must name offset 32768 and what was
                // already written must remain.
                replyData(server, id, offset == 0 ? SFTPClient::chunkSize : bad);
            });
        });
        server.client->handshake();
        const auto local = (folder.path / "local").string();
        const std::string expected =
            "invalid read response at " + std::to_string(SFTPClient::chunkSize);
        EXPECT_EQ(failureOf([&] { server.client->download("/remote", local, 0); }),
                  Failure::malformed(expected));
        serverSide.join();  // the handle was closed
        // The good chunk stays and nothing of the bad reply is written.
        EXPECT_EQ(std::filesystem::file_size(local), SFTPClient::chunkSize);
    }
}

// A DATA string longer than its packet, and a connection lost in mid-file: failures, never a
// file reported complete.
TEST(SFTPClientFakeServerTest, LyingOrLostDataIsNeverComplete) {
    struct Case {
        // Answers the READ at offset 32768; the one at 0 always gets a full chunk.
        std::function<void(FakeSFTPServer&, std::uint32_t)> secondChunk;
        Failure expected;
    };
    const Case cases[] = {
        {[](FakeSFTPServer& server, std::uint32_t id) {
             server.reply(PacketType::data, id, [](Bytes& to) {
                 // Claims 32768 bytes and supplies ten. The decoder must hold the claim against
                 // what is left in the packet.
                 SFTP::appendUInt32(SFTPClient::chunkSize, to);
                 to.insert(to.end(), 10, 'x');
             });
         },
         Failure::malformed("string length 32768")},
        {[](FakeSFTPServer& server, std::uint32_t) { server.closeReplies(); }, Failure::closed()},
    };
    for (const auto& testCase : cases) {
        TemporaryFolder folder;
        FakeSFTPServer server;
        std::thread serverSide([&] {
            serveDownload(server, [&](std::uint32_t id, std::uint64_t offset) {
                if (offset == 0) return replyData(server, id, SFTPClient::chunkSize);
                // READs further on get no answer, so the expected failure can come from the second
                // chunk alone.
                if (offset == SFTPClient::chunkSize) return testCase.secondChunk(server, id);
            });
        });
        server.client->handshake();
        const auto local = (folder.path / "local").string();
        EXPECT_EQ(failureOf([&] { server.client->download("/remote", local, 0); }),
                  testCase.expected);
        serverSide.join();  // at the CLOSE, or at the end of the client's input once it closed
        // The same in both cases: the file ends after the chunk that arrived whole.
        EXPECT_EQ(std::filesystem::file_size(local), SFTPClient::chunkSize);
    }
}

// A server whose file never ends: maxSize keeps the local file bounded.
TEST(SFTPClientFakeServerTest, EndlessDataStopsAtMaxSize) {
    TemporaryFolder folder;
    FakeSFTPServer server;
    std::thread serverSide([&] {
        serveDownload(server, [&](std::uint32_t id, std::uint64_t) {
            replyData(server, id, SFTPClient::chunkSize);
        });
    });
    server.client->handshake();
    const auto local = (folder.path / "local").string();
    try {
        // 30 chunks make 983,040 bytes, and a 31st would reach 1,015,808 and pass the limit of
        // 1,000,000. The file therefore ends at 30 whole chunks and is not filled up to the limit.
        server.client->download("/remote", local, 0, {}, {}, 1'000'000);
        ADD_FAILURE() << "no failure";
    } catch (const std::system_error& error) {
        // A local system error, not an SFTP failure: the server did nothing the protocol forbids.
        EXPECT_EQ(error.code().value(), EFBIG);
    }
    serverSide.join();
    EXPECT_EQ(std::filesystem::file_size(local), 30 * SFTPClient::chunkSize);
}

// A server that lists without end: the listing stops at its bound and closes its handle.
TEST(SFTPClientFakeServerTest, EndlessListingStopsAtTheBound) {
    FakeSFTPServer server;
    constexpr std::uint32_t batch = 5000;
    // Counted on the server thread and read after join().
    std::size_t batches = 0;
    std::thread serverSide([&] {
        server.answerHandshake();
        while (true) {
            const Bytes packet = server.readPacket();
            const auto id = FakeSFTPServer::idOf(packet);
            // An OPENDIR falls through to the type test below and is skipped there; it must not be
            // counted as a batch.
            if (packet[0] == static_cast<std::uint8_t>(PacketType::opendir))
                replyHandle(server, id);
            // The only way out of the loop, so join() returning shows that the client closed the
            // directory handle after stopping early.
            if (packet[0] == static_cast<std::uint8_t>(PacketType::close))
                return server.replyStatus(id, 0);
            if (packet[0] != static_cast<std::uint8_t>(PacketType::readdir)) continue;
            ++batches;
            server.reply(PacketType::name, id, [&](Bytes& to) {
                SFTP::appendUInt32(batch, to);
                for (std::uint32_t index = 0; index < batch; ++index) {
                    // The names f1 to f4999 repeat in every batch. The expected count includes the
                    // repeats, so the client does not merge equal names.
                    SFTP::appendString(index == 0 ? "." : "f" + std::to_string(index), to);
                    // An entry is made of file name, long name and attributes; the long name may
                    // be empty, but leaving it out would shift the fields after it.
                    SFTP::appendString("", to);
                    SFTP::appendAttributes({}, to);
                }
            });
        }
    });
    server.client->handshake();
    const auto entries = server.client->listDirectory("/");
    serverSide.join();
    // The bound divided by the batch size, rounded up: a bound of 12,000, say, would take (12,000
    // + 4,999) / 5,000 = 3 batches. The dot entries count here, as the bound is set against all
    // 5000 entries of a reply.
    EXPECT_EQ(batches, (SFTPClient::listingEntryBound + batch - 1) / batch);
    // Reaching the bound is no failure: the entries read so far are returned, 4999 from each
    // batch.
    EXPECT_EQ(entries.size(), batches * (batch - 1));  // "." left out of every batch
}

TEST(SFTPClientFakeServerTest, EmptyNameRepliesForPaths) {
    FakeSFTPServer server;
    std::thread serverSide([&] {
        server.answerHandshake();
        // One round answers realpath and the next readlink, both with a NAME reply that holds no
        // names.
        for (int request = 0; request < 2; ++request) {
            const auto id = FakeSFTPServer::idOf(server.readPacket());
            server.reply(PacketType::name, id, [](Bytes& to) { SFTP::appendUInt32(0, to); });
        }
    });
    server.client->handshake();
    EXPECT_EQ(failureOf([&] { server.client->realpath("/x"); }),
              Failure::malformed("empty realpath"));
    // The same empty reply is a failure for realpath but an empty target for readlink.
    EXPECT_EQ(server.client->readlink("/x"), "");
    serverSide.join();
}

TEST(SFTPClientFakeServerTest, RenameReplacingWithoutTheExtensionIsPlain) {
    FakeSFTPServer server;
    std::uint8_t sent = 0;
    std::thread serverSide([&] {
        // The handshake offers no extensions, so the client has no replacing rename to use.
        server.answerHandshake();
        const Bytes packet = server.readPacket();
        sent = packet[0];
        server.replyStatus(FakeSFTPServer::idOf(packet), 0);
    });
    server.client->handshake();
    // Asks to replace, yet the client must send the plain RENAME request and not an extended one
    // the server never offered.
    server.client->rename("/a", "/b", true);
    serverSide.join();
    EXPECT_EQ(sent, static_cast<std::uint8_t>(PacketType::rename));
}

}  // namespace
}  // namespace OmbryLibrary
