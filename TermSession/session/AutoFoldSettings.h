// The process-wide policy for folding long command output, for the application's settings panel,
// which reaches the engine only through the session layer.
#pragma once

#include "TermEngine/folds/AutoFoldPolicy.h"

namespace TermSession {

using AutoFoldPolicy = TermEngine::AutoFoldPolicy;

}  // namespace TermSession
