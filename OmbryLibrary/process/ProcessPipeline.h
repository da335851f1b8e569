// Runs programs joined by pipes, as a shell runs "first | second", without a shell, and collects
// what the last one writes: for helpers whose output needs a filter (man through col).
//
// Invariants: the stages run in one process group of their own, led by the first stage, so one
// signal reaches every stage and whatever they started. At the time-out, or once the output
// passes its limit, that group is killed and the output is given up; the collected output never
// holds more than the limit plus one read. Every started stage is reaped before a call returns.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/process/ExitWatch.h"
#include "OmbryLibrary/process/ProcessRunner.h"

namespace OmbryLibrary {

class ProcessPipeline final {
  public:
    struct Stage {
        std::string executable;
        std::vector<std::string> arguments;
        // The whole environment of the program when given, else the application's.
        std::optional<ProcessRunner::Environment> environment;
        bool discardsErrors = false;  // standard error to /dev/null, else the application's
    };

    struct Result {
        std::vector<ExitWatch::Ending> endings;  // one per stage, in stage order
        Bytes output;                            // the last stage's standard output
        bool timedOut = false;                   // the time-out found a stage running
        bool outputExceeded = false;             // the output passed the limit and was given up
    };

    // Blocks until every stage has ended (at most the time-out, plus the moment a killed group
    // takes to go). Throws ProcessRunner::Failure when a stage cannot start; the stages already
    // started are then killed and reaped.
    static Result runBlocking(const std::vector<Stage>& stages, std::chrono::milliseconds timeout,
                              std::size_t outputLimit);
};

}  // namespace OmbryLibrary
