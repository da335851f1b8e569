// The core's paste encoding of a text, without the markers.
#include "TermEngine/keyboard/PastedText.h"

#include "zaririrovi.h"

namespace TermEngine {

std::string pastedText(std::string_view text) {
    std::string sent(text);
    tesselt_paste_encode_text(reinterpret_cast<std::uint8_t*>(sent.data()), sent.size());
    return sent;
}

}  // namespace TermEngine
