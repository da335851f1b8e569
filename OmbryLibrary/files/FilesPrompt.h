// What the Files actions need of a terminal pane to type into it: whether its shell waits at a
// prompt, the reset of its abbreviation expander (so typed paths never expand), the paste of a
// text at its cursor, and bringing it to the front with the keyboard focus.
#pragma once

#include <string>

namespace OmbryLibrary {

class FilesPrompt {
  public:
    virtual ~FilesPrompt() = default;
    virtual bool atPrompt() const = 0;
    // Feeds the expander an input that is no typed text, so what follows is never expanded.
    virtual void interruptExpander() = 0;
    virtual void paste(const std::string& text) = 0;
    // Raises the pane's window, makes it active and focuses the pane.
    virtual void bringToFront() = 0;
};

}  // namespace OmbryLibrary
