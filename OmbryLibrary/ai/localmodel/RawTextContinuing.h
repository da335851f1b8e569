// A model that can continue a text directly, without a chat template: inline completion lets it
// finish a partly typed command line.
#pragma once

#include <string>

#include "platform/async/Async.h"

namespace OmbryLibrary {

class RawTextContinuing {
  public:
    virtual ~RawTextContinuing() = default;
    // The model's continuation of prompt as one line (up to its first line feed).
    virtual OmbryAsync::Awaitable<std::string> continueRaw(std::string prompt, int maxTokens) = 0;
};

}  // namespace OmbryLibrary
