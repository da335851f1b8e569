/*
 * Runs EditCommand against a real Unix socket served from a thread in the same process, and checks
 * the exit status, the error text and the request that arrived. Each exchange follows one order:
 * build the server, which listens at once, start serve() with the number of connections expected,
 * run the command, then join() before looking at the recorded requests. The remaining cases cover
 * failures that come before any exchange, and a reply that cannot be decoded.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "OmbryLibrary/editor/EditRequest.h"
#include "OmbryLibrary/editor/EditResponse.h"
#include "cli/commands/EditCommand.h"

namespace OmbryCLI {
namespace {

using OmbryLibrary::EditRequest;
using OmbryLibrary::EditResponse;

// A one-connection-at-a-time socket server that records requests and answers with a fixed reply.
class ReplyingServer final {
  public:
    // Listening starts in the constructor, so a client that connects before the thread reaches
    // accept() waits in the queue and is not refused.
    explicit ReplyingServer(std::string replyLine) : reply_(std::move(replyLine)) {
        // mkdtemp() replaces the X characters in place, so it needs a writable string.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-cli-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        path_ = folder_ + "/s";
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0)
            throw std::runtime_error("listen failed");
    }
    // Does not join: a test that called serve() must call join() first, because destroying a
    // thread that is still joinable terminates the program.
    ~ReplyingServer() {
        ::close(fd_);
        std::filesystem::remove_all(folder_);
    }
    // Answers `count` connections on a thread; join() waits for them.
    void serve(int count) {
        // The thread appends to requests without a lock; the tests read them only after join().
        thread_ = std::thread([this, count] {
            for (int i = 0; i < count; ++i) {
                const int client = ::accept(fd_, nullptr, nullptr);
                if (client < 0) return;
                std::string line;
                char byte = 0;
                while (::read(client, &byte, 1) == 1 && byte != '\n') line += byte;
                requests.push_back(EditRequest::decode(line));
                const std::string out = reply_ + "\n";
                (void)!::write(client, out.data(), out.size());
                ::close(client);
            }
        });
    }
    void join() { thread_.join(); }
    const std::string& path() const { return path_; }
    std::vector<EditRequest> requests;

  private:
    std::string reply_, folder_, path_;
    int fd_ = -1;
    std::thread thread_;
};

TEST(EditCommandTest, ExitStatusFollowsTheReplies) {
    struct Case {
        EditResponse reply;
        int status;
        std::string error;
    };
    // Opened, saved and unchanged count as success and print nothing. Discarded and refused fail
    // with one line naming the file, and a refusal's own message becomes the reason.
    for (const auto& c : {Case{{EditResponse::Result::opened, {}}, EditCommand::succeeded, ""},
                          Case{{EditResponse::Result::saved, {}}, EditCommand::succeeded, ""},
                          Case{{EditResponse::Result::unchanged, {}}, EditCommand::succeeded, ""},
                          Case{{EditResponse::Result::discarded, {}},
                               EditCommand::failed,
                               "ombry edit: /w/a: discarded\n"},
                          Case{{EditResponse::Result::refused, "not a Ombry shell"},
                               EditCommand::failed,
                               "ombry edit: /w/a: not a Ombry shell\n"}}) {
        ReplyingServer server(c.reply.encode());
        server.serve(1);
        std::ostringstream errors;
        const int status = EditCommand::run(
            {"--wait", "a:4:2"}, {{"OMBRY_SOCKET", server.path()}, {"OMBRY_TOKEN", "tok"}}, "/w",
            errors);
        server.join();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(errors.str(), c.error);
        ASSERT_EQ(server.requests.size(), 1u);
        EXPECT_EQ(server.requests[0], (EditRequest{"tok", "/w/a", 4, 2, true, {}, {}, {}, {}}));
    }
}

TEST(EditCommandTest, RefusesWithoutSocketOrFiles) {
    std::ostringstream errors;
    // With an empty environment the message must name the missing variable.
    EXPECT_EQ(EditCommand::run({"a"}, {}, "/w", errors), EditCommand::failed);
    EXPECT_NE(errors.str().find("OMBRY_SOCKET"), std::string::npos);
    std::ostringstream usage;
    // The unknown option gives the usage status, distinct from the plain failure of the
    // unreachable socket below.
    EXPECT_EQ(EditCommand::run({"-x"}, {{"OMBRY_SOCKET", "/nowhere"}}, "/w", usage),
              EditCommand::usage);
    EXPECT_NE(usage.str().find("unknown option -x"), std::string::npos);
    std::ostringstream unreachable;
    EXPECT_EQ(EditCommand::run({"a"}, {{"OMBRY_SOCKET", "/nonexistent/socket"}}, "/w", unreachable),
              EditCommand::failed);
}

TEST(EditCommandTest, AMalformedReplyFails) {
    ReplyingServer server("not json");
    server.serve(1);
    std::ostringstream errors;
    EXPECT_EQ(EditCommand::run({"a"}, {{"OMBRY_SOCKET", server.path()}}, "/w", errors),
              EditCommand::failed);
    server.join();
    // The text sought is part of the message LineExchange::Failure builds for malformedReply.
    EXPECT_NE(errors.str().find("could not be read"), std::string::npos);
}

}  // namespace
}  // namespace OmbryCLI
