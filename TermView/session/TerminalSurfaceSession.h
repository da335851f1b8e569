// What a terminal surface view needs of whatever produces the terminal it shows: the engine to
// draw and to send input through, the flag that says the engine changed, whether input-method
// composition must be concealed, a way to pass on a new size, and a way to hear about failures
// that happen off the main thread. Input reaches the session's transport through the engine's
// writeToPTY / admitInputToPTY, never through this interface.
//
// Invariants for every implementation: engine() and needsRender() name the same objects for the
// session's whole life; every change the session makes to the engine (output, size, reset)
// raises needsRender; only the view consumes it. The view calls everything on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "session/RenderFlag.h"

namespace TermEngine {
class TerminalEngine;
}

namespace TermView {

class TerminalSurfaceSession {
public:
    using Rejected = std::function<void()>;
    using ExitObservationFailed = std::function<void(std::int32_t)>;

    virtual ~TerminalSurfaceSession() = default;

    virtual const std::shared_ptr<TermEngine::TerminalEngine>& engine() const = 0;
    virtual RenderFlag& needsRender() const = 0;
    // True when the view must not show the text of an input-method composition in clear.
    virtual bool concealsInputComposition() const = 0;
    // The engine first, then the transport (pixel size columns x cellWidth and rows x
    // cellHeight, each at most 65535), then the render flag.
    virtual void resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                        std::uint32_t cellHeight) = 0;
    // Replaces earlier handlers. Either may be called from any thread.
    virtual void setFailureHandlers(Rejected onRejected, ExitObservationFailed onExitObservationFailure) = 0;
};

// The pixel size a transport gets: columns x cellWidth and rows x cellHeight, each capped.
struct TransportPixels {
    static constexpr std::uint64_t maximum = 65535;
    static std::uint16_t of(std::uint16_t cells, std::uint32_t cellPixels) {
        const std::uint64_t product = std::uint64_t{cells} * cellPixels;
        return static_cast<std::uint16_t>(product < maximum ? product : maximum);
    }
};

}  // namespace TermView
