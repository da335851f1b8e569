// Whether this processor can run the runtime, which is built for an AVX2 baseline: checked before
// any runtime call so a missing instruction set makes the model unavailable instead of raising an
// illegal-instruction signal.
#pragma once

namespace OmbryLocalLM {

// True when the processor has AVX2, FMA and F16C.
bool processorSupportsRuntime() noexcept;

// Throws LocalLMFailure(processorUnsupported) when processorSupportsRuntime() is false.
void requireProcessorSupport();

}  // namespace OmbryLocalLM
