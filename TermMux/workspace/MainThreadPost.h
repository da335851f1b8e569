// How work reaches the thread that owns the workspace (the application's main loop): posted work
// runs there later, in the order it was posted. Callable from any thread.
#pragma once

#include <functional>

namespace TermMux {

using MainThreadPost = std::function<void(std::function<void()> work)>;

}  // namespace TermMux
