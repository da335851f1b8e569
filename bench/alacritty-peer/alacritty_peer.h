// The C interface of the alacritty peer library (src/lib.rs): its terminal core fed through its
// own parser, for the benchmarks only.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
struct AlacrittyPeer;
AlacrittyPeer* alacritty_peer_new(uint32_t cols, uint32_t rows, uint32_t scrollback);
void alacritty_peer_free(AlacrittyPeer* peer);
void alacritty_peer_write(AlacrittyPeer* peer, const uint8_t* bytes, size_t length);
void alacritty_peer_cursor(const AlacrittyPeer* peer, uint32_t* row, uint32_t* col);
uint32_t alacritty_peer_cell(const AlacrittyPeer* peer, uint32_t row, uint32_t col);
size_t alacritty_peer_history(const AlacrittyPeer* peer);
}
