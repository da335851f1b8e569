#pragma once

#include "apc/KittyCommand.h"
#include "apc/KittyResponse.h"

namespace zaririrovi {

class Terminal;

// Animation frames of stored images: frame transmission, animation control, composition and
// the deletion of frames.
namespace KittyAnimation {

// A new frame (command.frame), or the next chunk t of a frame in transmission.
KittyResponse transmitFrame(Terminal& terminal, KittyCommand& command, const Transmission& t) noexcept;
KittyResponse control(Terminal& terminal, const AnimationControl& request) noexcept;
KittyResponse compose(Terminal& terminal, const AnimationComposition& request) noexcept;
// The delete targets f and F.
void deleteFrames(Terminal& terminal, const DeleteRequest& request) noexcept;

}  // namespace KittyAnimation

}  // namespace zaririrovi
