// A timeline state over a fixed history for the canvas and panel tests: entries around a fixed
// date, no live panes, the clipboard kept in a string, a UTC time zone for ICU, and a canvas
// zoomed to one second per point.
#pragma once

#include <unicode/timezone.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/timeline/TimelineState.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

// ICU's default time zone for the life of the object.
class FixedZone {
  public:
    explicit FixedZone(const char* id) : saved_(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
    }
    ~FixedZone() { icu::TimeZone::adoptDefault(saved_.release()); }
    FixedZone(const FixedZone&) = delete;
    FixedZone& operator=(const FixedZone&) = delete;

  private:
    std::unique_ptr<icu::TimeZone> saved_;
};

struct TimelineFixture {
    static constexpr double base = 1'766'000'000.0 - OmbryLibrary::HistoryEntry::unixEpochOffset;

    static OmbryLibrary::HistoryEntry entry(std::string command, double offset,
                                            std::optional<double> duration,
                                            std::optional<std::int32_t> exitCode,
                                            std::optional<std::string> host = {},
                                            std::string session = "s1") {
        OmbryLibrary::HistoryEntry made;
        made.command = std::move(command);
        made.startedAt = base + offset;
        made.duration = duration;
        made.exitCode = exitCode;
        made.host = std::move(host);
        made.session = std::move(session);
        made.cwd = "/srv/app";
        return made;
    }

    static std::vector<OmbryLibrary::HistoryEntry> sampleHistory() {
        return {entry("make build", 10, 60, 0), entry("deploy --all", 50, 100, 0, "web2", "r1"),
                entry("cargo test", 100, 30, 2), entry("uptime", 150, 5, 0, "web10", "r2"),
                entry("ls", 200, std::nullopt, std::nullopt)};
    }

    explicit TimelineFixture(std::vector<OmbryLibrary::HistoryEntry> history = sampleHistory()) {
        qtApp();
        OmbryLibrary::TimelineState::Dependencies dependencies;
        dependencies.readHistory = [this](std::int64_t) { return this->history; };
        dependencies.localHost = "here";
        dependencies.mainQueue = [](std::function<void()> work) {
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        };
        dependencies.copyText = [this](const std::string& text) { copied = text; };
        dependencies.home = "/home/tester";
        dependencies.now = [this] { return now; };
        this->history = std::move(history);
        state = OmbryLibrary::TimelineState::make(std::move(dependencies));
    }

    // Loads the history and shows one second per point from the base date.
    void load() {
        state->setEntries(history);
        state->zoom(state->secondsPerPoint(), state->visibleStart());
        state->setVisibleStart(base);
    }

    const OmbryLibrary::Timeline::Item& item(std::string_view command) const {
        for (const auto& candidate : state->timeline().items())
            if (candidate.entry.command == command) return candidate;
        throw std::runtime_error("no item " + std::string(command));
    }

    FixedZone zone{"UTC"};
    std::vector<OmbryLibrary::HistoryEntry> history;
    std::string copied;
    double now = base + 300;
    std::shared_ptr<OmbryLibrary::TimelineState> state;
};

}  // namespace Ombry::Testing
