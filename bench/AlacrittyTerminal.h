// alacritty's terminal core (Debian's crate, built by cargo into a static library when the
// crate and cargo are present: OMBRY_BENCH_ALACRITTY) with a scrollback of a given depth: the
// second peer the whole-terminal benchmarks compare with, beside LibvtermTerminal.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "bench/alacritty-peer/alacritty_peer.h"

namespace ombry::bench {

class AlacrittyTerminal {
public:
    AlacrittyTerminal(int rows, int cols, size_t scrollbackLines)
        : peer_(alacritty_peer_new(static_cast<uint32_t>(cols), static_cast<uint32_t>(rows),
                                   static_cast<uint32_t>(scrollbackLines))) {
        if (!peer_) std::abort();
    }
    ~AlacrittyTerminal() { alacritty_peer_free(peer_); }
    AlacrittyTerminal(const AlacrittyTerminal&) = delete;
    AlacrittyTerminal& operator=(const AlacrittyTerminal&) = delete;

    void write(const char* bytes, size_t length) {
        alacritty_peer_write(peer_, reinterpret_cast<const uint8_t*>(bytes), length);
    }
    // Something of the state every write changes, so the writes cannot be optimised away.
    uint64_t check() const {
        const Cursor at = cursor();
        return history() + at.row + at.col;
    }
    struct Cursor {
        uint32_t row;
        uint32_t col;
    };
    Cursor cursor() const {
        Cursor at{};
        alacritty_peer_cursor(peer_, &at.row, &at.col);
        return at;
    }
    char32_t cell(uint32_t row, uint32_t col) const {
        return static_cast<char32_t>(alacritty_peer_cell(peer_, row, col));
    }
    size_t history() const { return alacritty_peer_history(peer_); }

private:
    AlacrittyPeer* peer_;
};

}  // namespace ombry::bench
