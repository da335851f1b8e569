/*
 * Declares a factory for each kind of source, all returning a SourceCore, so that callers
 * activate, suspend and cancel every kind in the same way.
 */
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/dispatch/SourceCore.h"

namespace OmbryDispatch {

// The kinds of sources behind DispatchSource.
enum class Readiness { readable, writable };
std::shared_ptr<SourceCore> makeDescriptorSource(std::shared_ptr<SerialQueue> queue, int fd,
                                                 Readiness readiness);
std::shared_ptr<SourceCore> makeProcessExitSource(std::shared_ptr<SerialQueue> queue, pid_t pid);
// Without an interval the timer fires once; with one, later ticks are spaced from the first
// deadline.
std::shared_ptr<SourceCore> makeTimerSource(std::shared_ptr<SerialQueue> queue,
                                            std::chrono::steady_clock::duration delay,
                                            std::optional<std::chrono::steady_clock::duration> interval);
std::shared_ptr<SourceCore> makeSignalSource(std::shared_ptr<SerialQueue> queue, int signalNumber);

}  // namespace OmbryDispatch
