// One plain-text request to the downloaded local model, as the features that fall back to it
// ask for it. Never fails: a model that is not ready or that fails gives no text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/Async.h"

namespace OmbryLibrary {

class LocalTextGenerator {
  public:
    virtual ~LocalTextGenerator() = default;
    virtual OmbryAsync::Awaitable<std::optional<std::string>> generate(std::string feature,
                                                                       std::string instructions,
                                                                       std::string prompt,
                                                                       std::int64_t maxTokens) = 0;
};

}  // namespace OmbryLibrary
