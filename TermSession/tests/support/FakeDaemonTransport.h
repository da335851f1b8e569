// A daemon transport driven by the test: it records what the session asked of it and lets the
// test play the daemon's callbacks in any order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pty/DaemonSurfaceTransport.h"

namespace TermSession::Testing {

class FakeDaemonTransport final : public TermPTY::DaemonSurfaceTransport {
public:
    std::vector<std::string> calls;
    std::vector<TermPTY::SessionTransportSize> sizes;
    std::string input;
    std::string replies;
    std::vector<TermPTY::ReplyOrigin> origins;                    // of each reply
    std::vector<std::pair<std::uint64_t, std::uint64_t>> parsed;  // position, commands ended
    bool admits = true;

    void start() override { calls.push_back("start"); }
    void write(Bytes bytes) override { input.append(bytes.begin(), bytes.end()); }
    bool admitInput(Bytes bytes) override {
        if (admits) input.append(bytes.begin(), bytes.end());
        return admits;
    }
    bool sendReply(Bytes bytes, const TermPTY::ReplyOrigin& origin) override {
        replies.append(bytes.begin(), bytes.end());
        origins.push_back(origin);
        return true;
    }
    bool sendParsed(std::uint64_t position, std::uint64_t commandsEndedThrough) override {
        parsed.emplace_back(position, commandsEndedThrough);
        return true;
    }
    void resize(TermPTY::SessionTransportSize size) override {
        calls.push_back("resize");
        sizes.push_back(size);
    }
    void terminate() override { calls.push_back("terminate"); }
};

}  // namespace TermSession::Testing
