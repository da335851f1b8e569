// A real client: chafa draws a PNG in kitty format on a pseudo-terminal; its output, fed to the
// terminal, leaves an image with the source's pixels.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Base64.h"
#include "render-state/RenderState.h"
#include "support/KittyTestSupport.h"

namespace zaririrovi {
namespace {

// Runs chafa on a pty of 80 x 24 cells of 10 x 20 pixels and returns what it wrote.
std::string runChafa(const std::string& imagePath) {
    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    size.ws_xpixel = 800;
    size.ws_ypixel = 480;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        setenv("TERM", "xterm-kitty", 1);
        execlp("chafa", "chafa", "-f", "kitty", "--scale", "1.0", imagePath.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_GT(child, 0);
    std::string out;
    char buffer[65536];
    while (true) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10'000) <= 0) break;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return out;
}

TEST(KittyChafaTest, ImagesOfARealClientKeepTheSourcePixels) {
    constexpr uint32_t w = 40;
    constexpr uint32_t h = 40;
    const std::string rgba = testing::samplePixels(w, h, 4);
    char pattern[] = "/tmp/kitty-chafa-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::filesystem::path png = folder / "source.png";
    std::ofstream(png, std::ios::binary) << testing::encodePng(rgba, w, h);

    const std::string output = runChafa(png.string());
    std::filesystem::remove_all(folder);
    ASSERT_NE(output.find("\x1b_G"), std::string::npos) << output.substr(0, 200);

    testing::ApcTerminal t(80, 24);
    t.core().widthPx = 800;
    t.core().heightPx = 480;
    t.write(output);
    const ImageStorage& storage = t.core().screen().images();
    ASSERT_EQ(storage.imageCount(), 1u);
    const KittyImage* image = nullptr;
    storage.forEachImage([&](const KittyImage& stored) { image = &stored; });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, w);
    EXPECT_EQ(image->height, h);
    // The stored bytes are exactly the pixels chafa sent (its payload decoded here on its own),
    // and their colours are the source's (chafa may round the alpha channel).
    std::string decoded;
    for (size_t at = output.find("\x1b_G"); at != std::string::npos; at = output.find("\x1b_G", at + 1)) {
        const size_t end = output.find("\x1b\\", at);
        const size_t semicolon = output.find(';', at);
        if (semicolon == std::string::npos || semicolon > end) continue;
        const std::string chunk = output.substr(semicolon + 1, end - semicolon - 1);
        std::string bytes(chunk.size(), '\0');
        const ptrdiff_t length =
            simd_base64_decode(chunk.data(), chunk.size(), reinterpret_cast<uint8_t*>(bytes.data()));
        ASSERT_GE(length, 0);
        decoded.append(bytes, 0, static_cast<size_t>(length));
    }
    EXPECT_EQ(testing::pixelsOf(*image), decoded);
    const std::string stored = testing::pixelsOf(*image);
    ASSERT_EQ(stored.size(), rgba.size());
    for (size_t i = 0; i < rgba.size(); i += 4) {
        ASSERT_EQ(stored.substr(i, 3), rgba.substr(i, 3)) << "pixel " << i / 4;
    }
    EXPECT_EQ(storage.placementCount(), 1u);

    // What a host would draw: the whole image, from the first column of the row chafa drew on.
    RenderState state(heapAllocator());
    ASSERT_EQ(state.update(t.core()), Status::success());
    ASSERT_EQ(state.placements().draws().size(), 1u);
    const PlacementDraw& draw = state.placements().draws()[0];
    EXPECT_EQ(draw.imageReference, reinterpret_cast<uintptr_t>(image));
    EXPECT_EQ(draw.kind, PlacementDraw::Kind::pin);
    EXPECT_EQ(draw.viewportColumn, 0);
    EXPECT_GE(draw.viewportRow, 0);
    EXPECT_EQ(draw.sourceWidth, w);
    EXPECT_EQ(draw.sourceHeight, h);
    EXPECT_GT(draw.width, 0u);
    EXPECT_LE(draw.width, draw.gridColumns * 10);
    EXPECT_LE(draw.height, draw.gridRows * 20);
}

}  // namespace
}  // namespace zaririrovi
