// An active keyboard grab on X11, the stand-in for secure event input: while it holds, the X
// server delivers every key event to this client alone, and another client's attempt to grab the
// keyboard is refused (AlreadyGrabbed). The grab works on a connection the caller owns (the
// application's own, so its windows keep receiving their keys). X input extensions can still
// observe raw key events during a grab; a grab only keeps ordinary clients from them.
// Invariants: at most one grab is held; release() after a failed or no grab does nothing.
// Not thread-safe: one thread (the one that uses the connection).
#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace OmbryKeyboard {

class KeyboardGrab {
  public:
    // The X server's answer to a grab.
    enum class Result { grabbed, alreadyGrabbed, invalidTime, notViewable, frozen, failed };

    // A null connection gives an unavailable grab (Wayland, no X server).
    explicit KeyboardGrab(xcb_connection_t* connection) : connection_(connection) {}
    ~KeyboardGrab() { release(); }
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    bool isAvailable() const { return connection_ != nullptr; }
    bool isHeld() const { return held_; }
    // Grabs the keyboard for the window (its own events still reach it); waits for the answer.
    Result grab(std::uint32_t window);
    // Ungrabs and waits until the server has done it; nothing when no grab is held.
    void release();

  private:
    xcb_connection_t* connection_;
    bool held_ = false;
};

}  // namespace OmbryKeyboard
