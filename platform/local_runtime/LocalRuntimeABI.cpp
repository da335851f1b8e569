/*
 * Hands out the key fixed at compile time, which the loader compares.
 */
#include "platform/local_runtime/LocalRuntimeABI.h"

namespace OmbryLocalLM::LocalRuntimeABI {

const char* buildKey() noexcept {
    return OMBRY_LOCAL_RUNTIME_KEY;
}

}  // namespace OmbryLocalLM::LocalRuntimeABI
