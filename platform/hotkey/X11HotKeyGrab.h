// A system-wide hot key on X11: a passive grab of one key with one modifier set on the root
// window of Qt's own connection, taken four times so NumLock and CapsLock do not matter. The
// action runs when the key is released; the presses of auto-repeat are ignored (Qt asks the
// server for detectable auto-repeat, so a held key sends no releases until it is let go).
// Releasing the object gives the grabs up. Main thread.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/CaseFailure.h"

namespace OmbryHotKey {

class X11HotKeyGrab final : public QAbstractNativeEventFilter {
  public:
    // conflict: another client holds the combination (BadAccess); unavailable: no X server,
    // no key code for the key, or any other refusal.
    enum class FailureCase : std::uint8_t { conflict, unavailable };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // The modifiers, as X11 state bits.
    struct Modifiers {
        static constexpr std::uint16_t shift = 1 << 0;
        static constexpr std::uint16_t capsLock = 1 << 1;
        static constexpr std::uint16_t control = 1 << 2;
        static constexpr std::uint16_t numLock = 1 << 4;  // Mod2 on every common layout
        static constexpr std::uint16_t super = 1 << 6;    // Mod4
    };

    // Whether Qt runs on an X server here.
    static bool x11Available();

    // Grabs the key of the keysym with exactly these modifiers; throws Failure.
    X11HotKeyGrab(std::uint32_t keysym, std::uint16_t modifiers, std::function<void()> released);
    ~X11HotKeyGrab() override;
    X11HotKeyGrab(const X11HotKeyGrab&) = delete;
    X11HotKeyGrab& operator=(const X11HotKeyGrab&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void ungrab();

    std::vector<std::uint8_t> keycodes_;
    std::uint16_t modifiers_;
    std::uint32_t root_ = 0;
    std::function<void()> released_;
    bool pressed_ = false;
};

}  // namespace OmbryHotKey
