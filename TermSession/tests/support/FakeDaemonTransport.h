// A daemon transport driven by the test: it records what the session asked of it and lets the
// test play the daemon's callbacks in any order.
#pragma once

#include <string>
#include <vector>

#include "pty/DaemonSurfaceTransport.h"

namespace TermSession::Testing {

class FakeDaemonTransport final : public TermPTY::DaemonSurfaceTransport {
public:
    std::vector<std::string> calls;
    std::vector<TermPTY::SessionTransportSize> sizes;
    std::string input;
    std::string replies;
    bool admits = true;

    void start() override { calls.push_back("start"); }
    void write(Bytes bytes) override { input.append(bytes.begin(), bytes.end()); }
    bool admitInput(Bytes bytes) override {
        if (admits) input.append(bytes.begin(), bytes.end());
        return admits;
    }
    bool sendReply(Bytes bytes) override {
        replies.append(bytes.begin(), bytes.end());
        return true;
    }
    void resize(TermPTY::SessionTransportSize size) override {
        calls.push_back("resize");
        sizes.push_back(size);
    }
    void terminate() override { calls.push_back("terminate"); }
};

}  // namespace TermSession::Testing
