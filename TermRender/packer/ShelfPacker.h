#pragma once

#include <optional>

namespace TermRender {

// Hands out places in a square texture in shelves, top to bottom, each left to right. Places
// are never freed one by one: a full packer is reset whole. Every place keeps one empty pixel
// to its right and below it. Invariants: 0 <= x, y; rowHeight is the current shelf's height
// including that gap; nothing is handed out at or beyond size.
class ShelfPacker {
  public:
    struct Place {
        int x = 0;
        int y = 0;
        bool operator==(const Place&) const = default;
    };

    explicit ShelfPacker(int size) : size_(size) {}

    // A place for width x height (both non-negative), or nothing when the texture is full. A
    // request that does not fit still leaves the packer on the shelf it opened.
    std::optional<Place> allocate(int width, int height);
    // Back to an empty texture.
    void reset() { *this = ShelfPacker(size_); }

    int size() const { return size_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int rowHeight() const { return rowHeight_; }

  private:
    int size_;
    int x_ = 0;
    int y_ = 0;
    int rowHeight_ = 0;
};

}  // namespace TermRender
