// The inline model benchmark: optionally installs the local model, then times its load, one cold
// request and a series of warm completions of typed command-line prefixes, and reports their
// percentiles against the inline completion budget with the count the completion gate accepted.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/localmodel/LocalModelInstaller.h"
#include "ai-core/model/AITextModel.h"
#include "platform/async/Async.h"

namespace Ombry {

class InlineModelBenchmark {
  public:
    // Where the model comes from: the installer over a models folder, and the model over it.
    class Source {
      public:
        virtual ~Source() = default;
        virtual std::filesystem::path root() const = 0;
        virtual bool isInstalled() const = 0;
        virtual OmbryAsync::Awaitable<void> install(
            std::function<void(const OmbryLibrary::LocalModelInstaller::Progress&)> progress) = 0;
        // Throws when the model cannot be made.
        virtual std::shared_ptr<VarekAICore::AITextModel> makeModel() = 0;
    };

    struct Options {
        std::filesystem::path root;  // empty: the source's own default
        std::int64_t runs = 20;
        bool install = false;
        bool verbose = false;
    };

    using Clock = std::function<std::chrono::nanoseconds()>;
    using Print = std::function<void(const std::string&)>;

    static constexpr std::chrono::milliseconds budget{350};
    static constexpr int rawTokens = 32;
    static constexpr const char* featureName = "ombry.bench-inline";
    static constexpr const char* coldLine = "git sta";
    static const std::vector<std::string>& typedLines();

    // None (after the failure line) for a negative run count.
    static std::optional<Options> options(const std::vector<std::string>& arguments);
    // The benchmark's body; prints every line through print.
    static OmbryAsync::Awaitable<void> measure(Options options, Source& source, Clock clock,
                                               Print print);
    // The real thing over the pinned model's installer; blocks until the body has ended.
    static void run(const std::vector<std::string>& arguments);
};

}  // namespace Ombry
