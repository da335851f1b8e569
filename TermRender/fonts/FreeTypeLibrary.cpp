/*
 * Starts FreeType once, on the first call of shared(); a failed start throws, and the next call
 * then tries again.
 */
#include "TermRender/fonts/FreeTypeLibrary.h"

#include <stdexcept>

namespace TermRender {

FreeTypeLibrary& FreeTypeLibrary::shared() {
    static FreeTypeLibrary library;
    return library;
}

FreeTypeLibrary::FreeTypeLibrary() {
    if (FT_Init_FreeType(&library_) != 0) {
        throw std::runtime_error("FreeType could not be initialised");
    }
}

FreeTypeLibrary::~FreeTypeLibrary() {
    FT_Done_FreeType(library_);
}

}  // namespace TermRender
