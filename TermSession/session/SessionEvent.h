// What a session reports to its host: the terminal's events (title, directory, bell, prompts,
// commands and their outcomes, clipboard requests ...).
#pragma once

#include "TermEngine/engine/EngineEvent.h"

namespace TermSession {

using Event = TermEngine::Event;
// A program's progress report (percent, none, indeterminate, paused or error).
using ProgressState = TermEngine::ProgressState;

}  // namespace TermSession
