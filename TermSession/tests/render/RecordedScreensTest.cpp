/*
 * Checks the renderer against recorded terminal output in two ways. One test composites the quads
 * of a full frame on the CPU and compares the picture with a stored one, within a tolerance. The
 * other compares quads and collected text after incremental frames with those of a single full
 * frame, exactly. Both run once per entry of the recordings table, each time with a new engine of
 * that entry's size.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/tests/frame/ReferenceCompositor.h"
#include "TermRender/tests/support/Pictures.h"
#include "TermSession/tests/render/EngineScenes.h"

namespace TermRender {
namespace {

using TermEngine::TerminalEngine;

// Channels may differ by this much (font rendering across library versions) ...
constexpr int channelTolerance = 24;
// ... in at most this share of the pixels.
constexpr double differingShare = 0.01;

struct Recording {
    // Names the recording to read, the kept picture, the picture written out and the test case.
    const char* name;
    std::uint16_t cols;
    std::uint16_t rows;
    bool bidi;
};

const Recording recordings[] = {
    {"vim", 60, 16, false},
    {"htop", 60, 14, false},
    {"mixed", 40, 8, true},
};

std::unique_ptr<TerminalEngine> engineFor(const Recording& recording) {
    return TermSession::Testing::makeEngine(recording.cols, recording.rows, recording.bidi);
}

class RecordedScreensTest : public ::testing::TestWithParam<Recording> {
  protected:
    // Shared by the builders of a test, so partial and full frames take their glyphs from the same
    // atlas.
    GlyphAtlas atlas{GlyphAtlas::FontConfig{}, 1.0};
};

// The picture of a recording matches the one kept in the tree.
TEST_P(RecordedScreensTest, PaintsAsTheKeptPicture) {
    const Recording& recording = GetParam();
    auto engine = engineFor(recording);
    engine->feedOutputText(TermSession::Testing::readRecording(recording.name));
    FrameBuilder builder;
    builder.atlas = &atlas;
    builder.padding = {6, 4};
    const auto& m = atlas.metrics();
    // Padding counts on both sides: 60 columns give 12 + 60 x cellWidth pixels, and 16 rows give 8
    // + 16 x cellHeight.
    const int width = static_cast<int>(2 * builder.padding.x + recording.cols * m.cellWidth);
    const int height = static_cast<int>(2 * builder.padding.y + recording.rows * m.cellHeight);
    // Frame building and compositing stay under one hold of the lock, since the quads are painted
    // from the atlas the builder used.
    QImage image = atlas.withLock([&] {
        EXPECT_TRUE(engine->visitFrame(builder, true));
        std::vector<Quad> quads;
        builder.collectQuads(quads);
        // Guards against a nearly empty frame, as an unread recording would give.
        EXPECT_GT(quads.size(), 40u);
        return compositeQuads(quads, atlas, width, height, builder.backgroundColor(),
                              builder.theme.textGamma);
    });
    Pictures::write(image, std::string("frame-") + recording.name);

    const auto kept = std::filesystem::path(OMBRY_RENDER_TEST_DATA) / "expected" /
                      (std::string(recording.name) + ".png");
    // With the variable set, even to an empty value, the kept picture is replaced first, so the
    // comparison below reads back what was just written.
    if (std::getenv("OMBRY_UPDATE_PICTURES"))
        image.save(QString::fromStdString(kept.string()), "PNG");
    QImage expected(QString::fromStdString(kept.string()));
    ASSERT_FALSE(expected.isNull()) << kept;
    expected = expected.convertToFormat(QImage::Format_RGB32);
    // Must stop the test on a mismatch, because the loop reads both images at the same
    // coordinates.
    ASSERT_EQ(expected.size(), image.size());
    std::int64_t differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = expected.pixel(x, y);
            // One channel is enough, and a pixel counts once: a difference of 24 passes, 25
            // counts.
            if (std::abs(qRed(a) - qRed(b)) > channelTolerance ||
                std::abs(qGreen(a) - qGreen(b)) > channelTolerance ||
                std::abs(qBlue(a) - qBlue(b)) > channelTolerance)
                ++differing;
        }
    // A picture of 500 x 300 pixels may have up to 1500 differing ones.
    EXPECT_LE(static_cast<double>(differing), differingShare * image.width() * image.height());
}

// Feeding the recording in two halves and building the second frame from partial damage gives
// the same quads as a fresh builder walking the final screen in full.
TEST_P(RecordedScreensTest, PartialFramesEqualAFullRebuild) {
    const Recording& recording = GetParam();
    const std::string bytes = TermSession::Testing::readRecording(recording.name);
    auto engine = engineFor(recording);
    FrameBuilder partial;
    partial.atlas = &atlas;
    partial.accessibilityCollector.emplace();
    atlas.withLock([&] {
        // The cut is by bytes, so it may fall inside an escape sequence or a UTF-8 character,
        // which the engine must then carry over to the second feed.
        engine->feedOutputText(std::string_view(bytes).substr(0, bytes.size() / 2));
        engine->visitFrame(partial, true);
        engine->feedOutputText(std::string_view(bytes).substr(bytes.size() / 2));
        engine->visitFrame(partial);
        // A single character at row 2, column 3 makes a last, small change for one more partial
        // frame.
        engine->feedOutputText("\x1b[2;3Hz");
        engine->visitFrame(partial);
    });
    auto fresh = engineFor(recording);
    FrameBuilder full;
    full.atlas = &atlas;
    full.accessibilityCollector.emplace();
    atlas.withLock([&] {
        fresh->feedOutputText(bytes);
        // The same final write is needed here, or the two screens would differ by that cell and
        // the cursor.
        fresh->feedOutputText("\x1b[2;3Hz");
        fresh->visitFrame(full, true);
    });
    EXPECT_TRUE(full.fullFrame());
    std::vector<Quad> a, b;
    partial.collectQuads(a);
    full.collectQuads(b);
    // Order and number of the quads must match too, not just what they would paint.
    EXPECT_EQ(a, b);
    // The text collected along the way agrees too, and reads as the engine's own lines.
    const TerminalTextSnapshot& text = full.accessibilityCollector->snapshot();
    EXPECT_EQ(partial.accessibilityCollector->snapshot(), text);
    const auto lines = fresh->viewportLines();
    ASSERT_EQ(text.lines.size(), lines.size());
    for (std::size_t r = 0; r < lines.size(); ++r) {
        // Only blanks at the end are dropped before comparing: "ls  " becomes "ls", while leading
        // and inner blanks still have to match.
        std::u16string row = *text.string(text.lineRange(static_cast<std::int64_t>(r)));
        while (!row.empty() && row.back() == u' ') row.pop_back();
        EXPECT_EQ(QString::fromStdU16String(row).toStdString(), lines[r]) << r;
    }
}

// The name becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Recordings, RecordedScreensTest, ::testing::ValuesIn(recordings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace TermRender
