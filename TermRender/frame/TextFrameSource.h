#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TermFrame/frame/FrameSource.h"

namespace TermRender {

// Rows of ASCII text in fixed colours, no cursor: a screen to draw where no terminal is (frames
// drawn ahead, tests). A walk without force finds nothing new unless the text changed since the
// previous walk.
class TextFrameSource final : public TermEngine::FrameSource {
  public:
    TextFrameSource(std::uint16_t columns, std::vector<std::string> rows);

    void setRows(std::vector<std::string> rows);
    bool visitFrame(TermEngine::FrameVisitor& visitor, bool force) override;

  private:
    std::uint16_t columns_;
    std::vector<std::string> rows_;
    bool changed_ = true;
};

}  // namespace TermRender
