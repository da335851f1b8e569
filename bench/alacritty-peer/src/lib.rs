//! alacritty's terminal core behind a C interface: a `Term` of a given size and scrollback fed
//! through its own parser, byte by byte, as its event loop feeds it. Replies and events are
//! dropped, as the other peers drop them.

use alacritty_terminal::ansi::Processor;
use alacritty_terminal::config::Config;
use alacritty_terminal::event::VoidListener;
use alacritty_terminal::grid::Dimensions;
use alacritty_terminal::index::{Column, Line};
use alacritty_terminal::Term;

struct Size {
    columns: usize,
    lines: usize,
}

impl Dimensions for Size {
    fn total_lines(&self) -> usize {
        self.lines
    }

    fn screen_lines(&self) -> usize {
        self.lines
    }

    fn columns(&self) -> usize {
        self.columns
    }
}

pub struct AlacrittyPeer {
    term: Term<VoidListener>,
    parser: Processor,
}

/// A terminal of `cols` x `rows` keeping up to `scrollback` lines of history; free it with
/// `alacritty_peer_free`. Returns null for an empty size.
#[no_mangle]
pub extern "C" fn alacritty_peer_new(cols: u32, rows: u32, scrollback: u32) -> *mut AlacrittyPeer {
    if cols == 0 || rows == 0 {
        return std::ptr::null_mut();
    }
    let mut config = Config::default();
    config.scrolling.set_history(scrollback);
    let size = Size {
        columns: cols as usize,
        lines: rows as usize,
    };
    let term = Term::new(&config, &size, VoidListener);
    Box::into_raw(Box::new(AlacrittyPeer {
        term,
        parser: Processor::new(),
    }))
}

/// # Safety
/// `peer` comes from `alacritty_peer_new` and is not used after this call.
#[no_mangle]
pub unsafe extern "C" fn alacritty_peer_free(peer: *mut AlacrittyPeer) {
    if !peer.is_null() {
        drop(Box::from_raw(peer));
    }
}

/// # Safety
/// `peer` is live and `bytes` points at `length` readable bytes.
#[no_mangle]
pub unsafe extern "C" fn alacritty_peer_write(
    peer: *mut AlacrittyPeer,
    bytes: *const u8,
    length: usize,
) {
    let peer = &mut *peer;
    if length == 0 {
        return;
    }
    for &byte in std::slice::from_raw_parts(bytes, length) {
        peer.parser.advance(&mut peer.term, byte);
    }
}

/// The cursor's row and column on the screen, from 0.
///
/// # Safety
/// `peer` is live and `row` and `col` are writable.
#[no_mangle]
pub unsafe extern "C" fn alacritty_peer_cursor(
    peer: *const AlacrittyPeer,
    row: *mut u32,
    col: *mut u32,
) {
    let point = (*peer).term.grid().cursor.point;
    *row = point.line.0 as u32;
    *col = point.column.0 as u32;
}

/// The character of the screen cell at `row`, `col` (from 0), or 0 outside the screen.
///
/// # Safety
/// `peer` is live.
#[no_mangle]
pub unsafe extern "C" fn alacritty_peer_cell(
    peer: *const AlacrittyPeer,
    row: u32,
    col: u32,
) -> u32 {
    let grid = (*peer).term.grid();
    if row as usize >= grid.screen_lines() || col as usize >= grid.columns() {
        return 0;
    }
    grid[Line(row as i32)][Column(col as usize)].c as u32
}

/// The lines held in the scrollback, above the screen.
///
/// # Safety
/// `peer` is live.
#[no_mangle]
pub unsafe extern "C" fn alacritty_peer_history(peer: *const AlacrittyPeer) -> usize {
    (*peer).term.grid().history_size()
}
