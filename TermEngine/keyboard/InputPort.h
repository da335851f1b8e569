#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "TermEngine/keyboard/KeyInput.h"

namespace TermEngine {

// The pane's input side as a feature object that types for the user sees it: key and command
// encoding through the core, and the all-or-nothing admission of bytes by the program's
// transport. The engine implements it and hands it to the objects that type.
//
// Invariants: the encoding functions require the core lock held; admitInput must be called
// without it (the transport may block).
class InputPort {
  public:
    using Bytes = std::span<const std::uint8_t>;

    // ---- Lock held ----
    // The key's bytes; absent when the core cannot encode it.
    virtual std::optional<std::string> encodeKey(const KeyInput& key) = 0;
    // Whether the command can be typed as it stands (size, control characters, line breaks only
    // with bracketed paste).
    virtual bool canInsertCommandLocked(std::string_view command) const = 0;
    // The bytes that type the command as one paste; absent when it cannot be inserted.
    virtual std::optional<std::string> encodeCommandForInsertion(std::string_view command) = 0;

    // ---- Lock not held ----
    // True when the program's transport took all the bytes.
    virtual bool admitInput(Bytes bytes) = 0;

  protected:
    InputPort() = default;
    ~InputPort() = default;
    InputPort(const InputPort&) = default;
    InputPort& operator=(const InputPort&) = default;
};

}  // namespace TermEngine
