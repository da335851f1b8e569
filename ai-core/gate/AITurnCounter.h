#pragma once

#include "ai-core/tools/AIToolExecution.h"

namespace VarekAICore {

// The process-wide turn numbers: increasing from 1, never given twice. Any thread.
namespace AITurnCounter {

AITurnID next();

}  // namespace AITurnCounter

}  // namespace VarekAICore
