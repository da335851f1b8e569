#include "TermSession/tests/render/EngineScenes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TermRender/tests/frame/ReferenceCompositor.h"

namespace TermSession::Testing {

std::string readRecording(std::string_view name) {
    std::ifstream file(
        std::filesystem::path(OMBRY_RENDER_TEST_DATA) / "recordings" / (std::string(name) + ".vt"),
        std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::unique_ptr<TermEngine::TerminalEngine> makeEngine(std::uint16_t columns, std::uint16_t rows,
                                                       bool bidi) {
    auto engine = std::make_unique<TermEngine::TerminalEngine>(columns, rows, 1 << 20);
    engine->writeToPTY = [](TermEngine::TerminalEngine::Bytes) {};
    engine->setBidiEnabled(bidi);
    return engine;
}

QImage referenceImage(TermRender::GlyphAtlas& atlas, const Scene& scene, TermRender::Float2 padding,
                      int width, int height) {
    auto engine = makeEngine(scene.columns, scene.rows, scene.bidi);
    engine->feedOutputText(scene.bytes);
    return TermRender::referenceFrame(*engine, atlas, padding, width, height, scene.highlights);
}

}  // namespace TermSession::Testing
