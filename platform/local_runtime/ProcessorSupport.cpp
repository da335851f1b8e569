/*
 * Asks the processor for three instruction sets and turns the lack of one into a LocalLMFailure.
 */
#include "platform/local_runtime/ProcessorSupport.h"

#include "platform/local_runtime/LocalLMFailure.h"

namespace OmbryLocalLM {

bool processorSupportsRuntime() noexcept {
    // Fills the feature data read below, even before constructors have run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
           __builtin_cpu_supports("f16c");
}

void requireProcessorSupport() {
    if (!processorSupportsRuntime()) throw LocalLMFailure(LocalLMFailureCase::processorUnsupported);
}

}  // namespace OmbryLocalLM
