// Terminals with kitty images in every shape a snapshot must carry, built through the byte
// stream (and, for the pixel formats no command names, straight into the storage).
#pragma once

#include <cstring>
#include <string>

#include "snapshot/ScreenPageSpan.h"
#include "support/KittyTestSupport.h"
#include "support/SnapshotCApiSupport.h"

namespace zaririrovi::testing {

inline std::string kitty(std::string_view keys, std::string_view payload = {}) {
    return "\x1b_G" + std::string(keys) + (payload.empty() ? "" : ";" + base64(payload)) + "\x1b\\";
}

// n numbered lines: enough of them push what is on the screen into the scrollback.
inline std::string plainLines(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "line " + std::to_string(i) + "\r\n";
    return out;
}

// Feeds lines until the page that now holds the cursor lies in the scrollback.
inline void scrollPastPage(TesseltTerminal t) {
    const PageList& list = t->terminal.screen().pages();
    const PageNode* start = list.last();
    auto inHistory = [&] {
        for (const PageNode* n = ScreenPageSpan::of(list).firstActive->prev; n != nullptr; n = n->prev) {
            if (n == start) return true;
        }
        return false;
    };
    while (!inHistory()) feed(t, plainLines(200));
}

// Stores an image of a format the protocol only produces internally (gray, gray with alpha).
inline void storeRawImage(TesseltTerminal t, uint32_t id, TransmissionFormat format, uint32_t w,
                          uint32_t h) {
    Allocator& allocator = t->terminal.allocator();
    KittyImage image;
    image.id = id;
    image.width = w;
    image.height = h;
    image.format = static_cast<uint32_t>(format);
    image.length = uint64_t{w} * h * bytesPerPixel(format);
    image.data = allocator.allocateArray<std::byte>(image.length);
    for (uint64_t i = 0; i < image.length; ++i) image.data[i] = static_cast<std::byte>(i * 13 + id);
    ASSERT_EQ(t->terminal.screen().images().storeImage(allocator, image), Status::success());
}

// Still images of every stored format: rgb, rgba (under an implicit id), zlib-compressed rgb,
// png (stored as rgba), gray and gray with alpha, none placed.
inline void addStillImages(TesseltTerminal t) {
    feed(t, kitty("a=t,f=24,s=4,v=3,i=1", samplePixels(4, 3, 3)));
    feed(t, kitty("a=t,f=32,s=3,v=2,I=7", samplePixels(3, 2, 4)));  // an implicit id
    feed(t, kitty("a=t,f=24,s=5,v=5,i=3,o=z", zlibCompress(samplePixels(5, 5, 3))));
    feed(t, kitty("a=t,f=100,i=4", encodePng(samplePixels(2, 3, 4), 2, 3)));
    storeRawImage(t, 5, TransmissionFormat::gray, 7, 3);
    storeRawImage(t, 6, TransmissionFormat::grayAlpha, 3, 4);
}

// An animated image with three stored frames, looping, running.
inline void addAnimation(TesseltTerminal t, uint32_t id) {
    const std::string keys = ",i=" + std::to_string(id);
    feed(t, kitty("a=t,f=32,s=4,v=4" + keys, samplePixels(4, 4, 4)));
    feed(t, kitty("a=f,s=2,v=2,z=70" + keys, samplePixels(2, 2, 4)));
    feed(t, kitty("a=f,x=1,y=1,s=2,v=2" + keys, samplePixels(2, 2, 4)));
    feed(t, kitty("a=f,c=2,s=1,v=1" + keys, samplePixels(1, 1, 4)));
    feed(t, kitty("a=a,s=3,v=4" + keys));
}

}  // namespace zaririrovi::testing
