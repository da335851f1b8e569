#pragma once

#include <memory>
#include <string>

#include "TermRender/fonts/FontBytes.h"

namespace TermRender {

// The bytes of one font file, shared and never changed, and which face inside it to use.
struct FontSource {
    std::shared_ptr<const FontBytes> data;
    unsigned faceIndex = 0;
    std::string path;  // where the bytes were read from, for messages

    bool operator==(const FontSource& other) const {
        return data == other.data && faceIndex == other.faceIndex;
    }
};

}  // namespace TermRender
