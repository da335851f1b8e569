/*
 * Collects what a preview transport reports into one guarded Report that a test can wait on and
 * compare whole. The Recorder's callbacks change the Report through Watched, whose update wakes
 * the waiting test thread. get hands out a copy, so later callbacks don't alter a Report already
 * taken.
 */
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pty/tests/support/TmuxClientTestSupport.h"
#include "pty/tmux/TmuxPreviewPipeTransport.h"

namespace TermPTY::Testing::TmuxPreview {

using namespace std::chrono_literals;
using Transport = TermPTY::TmuxPreviewPipeTransport;
using FailureCase = Transport::Failure::Case;

// What a preview transport reported, in order: each output chunk, "ended", and "exit" or
// "unobservable" with its value.
struct Report {
    std::vector<std::string> chunks;
    std::vector<std::string> order;  // "output", "ended", "exit", "unobservable"
    std::string output;              // every chunk joined
    std::optional<int> status;
    std::optional<int> unobservable;
    bool operator==(const Report&) const = default;
};

// Installs callbacks that fill a Report the test can wait on.
class Recorder {
  public:
    // The callbacks hold a plain pointer to this recorder, so it must outlive the last call the
    // transport makes.
    explicit Recorder(Transport& transport) {
        transport.onOutput = [this](Transport::Bytes bytes) {
            report.update([&](Report& r) {
                r.chunks.emplace_back(bytes.begin(), bytes.end());
                r.output.append(bytes.begin(), bytes.end());
                r.order.push_back("output");
            });
        };
        transport.onOutputEnded = [this] {
            report.update([](Report& r) { r.order.push_back("ended"); });
        };
        transport.onExit = [this](std::int32_t status) {
            report.update([&](Report& r) {
                r.status = status;
                r.order.push_back("exit");
            });
        };
        transport.onExitObservationFailure = [this](std::int32_t code) {
            report.update([&](Report& r) {
                r.unobservable = code;
                r.order.push_back("unobservable");
            });
        };
    }

    // The exit (or its failure) was reported.
    bool waitForFinish(std::chrono::milliseconds limit = 20000ms) {
        // Tests presence, not value, so an exit status of 0 also counts as finished. It doesn't
        // look for "ended", so a test that needs the output's end must check that separately.
        return report.waitFor([](const Report& r) { return r.status || r.unobservable; }, limit);
    }
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit = 20000ms) {
        // Searches the joined output, so a text split over two chunks, such as "ab" and "c" for
        // "abc", is still found.
        return report.waitFor(
            [&](const Report& r) { return r.output.find(text) != std::string::npos; }, limit);
    }
    Report get() { return report.get(); }

    TermPTY::Testing::TmuxClient::Watched<Report> report;
};

// The result only points into the text, which must stay alive while the bytes are used.
inline Transport::Bytes bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::optional<FailureCase> failureOf(Transport& transport) {
    const auto failure = transport.diagnostic().failure;
    if (!failure) return std::nullopt;
    return failure->failureCase;
}

}  // namespace TermPTY::Testing::TmuxPreview
