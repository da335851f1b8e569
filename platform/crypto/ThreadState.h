#pragma once

namespace OmbryCrypto {

// Hands back the crypto library's state of the calling thread (its error queue and random
// generators); the library makes it again when the thread next needs it. Threads of a pool that
// lives until the process ends call it after each piece of work, since the library frees that
// state only when a thread ends before its own clean-up at exit.
void releaseThreadState() noexcept;

// Releases that state when a piece of work on such a thread ends.
struct ThreadStateRelease {
    ThreadStateRelease() = default;
    ThreadStateRelease(const ThreadStateRelease&) = delete;
    ThreadStateRelease& operator=(const ThreadStateRelease&) = delete;
    ~ThreadStateRelease() { releaseThreadState(); }
};

}  // namespace OmbryCrypto
