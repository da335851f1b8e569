// The boundary between the program and the runtime module it loads at run time (dlopen): two C
// entry points, looked up by name. The module is refused unless its key equals the program's: both
// are built with the key of their configuration (the headers whose types cross the boundary, the
// compiler, the sanitizers), so a module left from another build never gets called.
#pragma once

#include <cstddef>

#include "platform/local_runtime/LanguageModel.h"
#include "platform/local_runtime/LocalLMFailure.h"

namespace OmbryLocalLM::LocalRuntimeABI {

inline constexpr const char* moduleFileName = "ombry-local-runtime.so";
inline constexpr const char* keySymbol = "ombry_local_runtime_key";
inline constexpr const char* openSymbol = "ombry_local_runtime_open";

// The key the module was built with.
using KeyEntry = const char* (*)() noexcept;
// Opens a model file with the runtime's default options: the model (the caller owns it), or null
// with the failure's case and detail (NUL-terminated, cut to detailBytes) written.
using OpenEntry = LanguageModel* (*)(const char* file, LocalLMFailureCase* failureCase,
                                     char* detail, std::size_t detailBytes) noexcept;

// The key of this build, the same in the program and in the module built beside it.
const char* buildKey() noexcept;

}  // namespace OmbryLocalLM::LocalRuntimeABI
