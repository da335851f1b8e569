// Debian's libvterm with its screen layer and a scrollback ring of a given depth, filled by its
// push-line callback as an embedder keeps it: what the whole-terminal benchmarks compare with.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ombry::bench {

// Owns the VTerm, while libvterm holds pointers back to this object and its callback table. That
// is why copying is deleted and the object must stay at one address.
class LibvtermTerminal {
public:
    LibvtermTerminal(int rows, int cols, size_t scrollbackLines)
        : vt_(vterm_new(rows, cols)),
          cols_(static_cast<size_t>(cols)),
          depth_(scrollbackLines),
          lines_(scrollbackLines * cols_) {
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, [](const char*, size_t, void*) {}, nullptr);
        screen_ = vterm_obtain_screen(vt_);
        // A lambda without captures converts to the C function pointer libvterm expects, so the
        // object comes in through `user`.
        callbacks_.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
            auto& self = *static_cast<LibvtermTerminal*>(user);
            VTermScreenCell* line = &self.lines_[self.next_ * self.cols_];
            // Copies no more than one ring row, so a wider line cannot run into the next slot.
            std::copy(cells, cells + std::min(static_cast<size_t>(cols), self.cols_), line);
            // Wraps onto the oldest line: with a depth of 3, the fourth line pushed lands in slot
            // 0. The depth must therefore be at least 1.
            self.next_ = (self.next_ + 1) % self.depth_;
            ++self.pushed_;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~LibvtermTerminal() { vterm_free(vt_); }
    LibvtermTerminal(const LibvtermTerminal&) = delete;
    LibvtermTerminal& operator=(const LibvtermTerminal&) = delete;

    void write(const char* bytes, size_t length) { vterm_input_write(vt_, bytes, length); }
    uint64_t check() const { return pushed_; }

private:
    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    // Declared before `lines_`, whose size is computed from it during construction.
    size_t cols_;
    size_t depth_;
    std::vector<VTermScreenCell> lines_;
    size_t next_ = 0;
    // Counts every line pushed, including those since overwritten.
    uint64_t pushed_ = 0;
};

}  // namespace ombry::bench
