// A pane of the drawing benchmarks as the application has one: an engine, a renderer and a
// layer. Needs the benchmark's GL context current wherever a pane is made, drawn or let go.
#pragma once

#include <memory>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "app/bench/BenchGL.h"

namespace Ombry {

struct BenchPane {
    std::shared_ptr<TermEngine::TerminalEngine> engine;
    std::unique_ptr<TermRender::TerminalRenderer> renderer;
    std::unique_ptr<BenchLayer> layer;  // none once the benchmark dropped it

    BenchPane() = default;
    BenchPane(BenchPane&&) = default;
    BenchPane& operator=(BenchPane&&) = default;
    // Frees the renderer's GL objects and the layer's framebuffer in the current context.
    ~BenchPane();

    // Draws one frame into the layer; true when the renderer presented one.
    bool draw(bool force);
    // A new layer of the given drawable size.
    void attachLayer(int width, int height);
};

// None when the engine cannot be made.
std::shared_ptr<TermEngine::TerminalEngine> makeBenchEngine(std::uint16_t columns,
                                                            std::uint16_t rows,
                                                            std::int64_t scrollbackBytes);
// Point size 13 at scale 2; none when no renderer can be made.
std::unique_ptr<TermRender::TerminalRenderer> makeBenchRenderer();

}  // namespace Ombry
