#pragma once

#include "common/Locked.h"

namespace VarekAICore {

// The lock box of the AI layer: one value behind one lock, reached only inside withLock, whose
// body never suspends and never calls out to code that could take the same box.
template <typename T>
using AILocked = OmbryCommon::Locked<T>;

}  // namespace VarekAICore
