// The keys a session takes: the engine's key input and the platform key codes keys are named by.
#pragma once

#include "TermEngine/keyboard/KeyInput.h"
#include "TermEngine/keyboard/MacKeyCode.h"
