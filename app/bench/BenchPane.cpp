// Benchmark panes.
#include "app/bench/BenchPane.h"

namespace Ombry {

// Bundles what one benchmark pane needs and turns failures into plain results: a null pointer from
// the two factories, false from a draw without a layer. On destruction the layer goes before the
// renderer's GL objects; a moved-from pane has neither, hence the null check.
BenchPane::~BenchPane() {
    layer.reset();
    if (renderer) renderer->releaseGL();
}

bool BenchPane::draw(bool force) {
    if (!layer) return false;
    // Engine and renderer are dereferenced unchecked, so both must be set before a pane with a
    // layer is drawn.
    return renderer->render(*engine, layer->target(), force, {}, std::nullopt) ==
           TermRender::TerminalRenderer::FrameResult::presented;
}

void BenchPane::attachLayer(int width, int height) {
    layer = std::make_unique<BenchLayer>();
    layer->setDrawableSize(width, height);
}

std::shared_ptr<TermEngine::TerminalEngine> makeBenchEngine(std::uint16_t columns,
                                                            std::uint16_t rows,
                                                            std::int64_t scrollbackBytes) {
    try {
        auto engine = std::make_shared<TermEngine::TerminalEngine>(columns, rows, scrollbackBytes);
        engine->writeToPTY = [](TermEngine::TerminalEngine::Bytes) {};  // no program answers
        return engine;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<TermRender::TerminalRenderer> makeBenchRenderer() {
    try {
        return TermRender::TerminalRenderer::make(13, 2);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace Ombry
