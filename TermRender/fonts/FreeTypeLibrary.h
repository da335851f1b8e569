#pragma once

#include <ft2build.h>

#include <mutex>
#include FT_FREETYPE_H

namespace TermRender {

// The process's one FreeType library. Opening and closing faces changes the library's list of
// faces, so both happen with `lock` held; one face is then used by one thread at a time.
class FreeTypeLibrary {
  public:
    static FreeTypeLibrary& shared();

    FT_Library handle() const { return library_; }
    std::mutex& lock() { return lock_; }

  private:
    FreeTypeLibrary();
    ~FreeTypeLibrary();

    FT_Library library_ = nullptr;
    std::mutex lock_;
};

}  // namespace TermRender
