// Writes the snapshot fuzz target's seeds into a folder: snapshots of a few terminals made by
// the core's own writer, so the seeds follow the format as it is written today.
// Usage: zaririrovi_snapshot_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "zaririrovi.h"

namespace {

// One terminal to build. The name is also the name of the file written into the folder, and each
// string in output goes to the terminal as a separate write.
struct Seed {
    const char* name;
    uint16_t cols;
    uint16_t rows;
    std::vector<std::string> output;
};

const std::string esc = "\x1b";

std::vector<Seed> seeds() {
    std::string scrollback;
    for (int i = 0; i < 60; ++i) {
        scrollback += esc + "[3" + std::to_string(i % 8) + "m" + std::to_string(i) + " " +
                      esc + "]8;;http://x/" + std::to_string(i % 3) + esc + "\\link" + esc +
                      "]8;;" + esc + "\\ e\xcc\x81\xe4\xb8\x80\r\n";
    }
    // A 2 by 2 image at 24 bits per pixel needs 12 bytes, which is what the 16 base64 characters
    // decode to.
    const std::string image = esc + "_Ga=T,f=24,s=2,v=2,i=1,p=1;AQIDAQIDAQIDAQID" + esc + "\\";
    // Here m=1 announces more chunks, and the payload holds 6 of the 12 bytes, so the snapshot is
    // taken in the middle of a transfer.
    const std::string partialImage = esc + "_Ga=t,f=24,s=2,v=2,i=2,m=1;AQIDAQID" + esc + "\\";
    return {
        {"plain", 20, 5, {"hello, world\r\n", "second line"}},
        {"styled-scrollback", 12, 4, {scrollback}},
        {"alternate-screen", 16, 6,
         {"primary\r\n", esc + "[?1049h" + esc + "[2;5r" + esc + "[1;31mthe alternate screen"}},
        {"prompts-and-title", 30, 6,
         {esc + "]0;title" + esc + "\\", esc + "]133;A" + esc + "\\$ " + esc + "]133;B" + esc +
                                             "\\ls\r\n" + esc + "]133;C" + esc + "\\out\r\n"}},
        {"wide-and-wrapped", 7, 3, {std::string(40, 'w'), "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\xe4\xb8\x80"}},
        {"kitty-images", 12, 4, {image, "\r\n\r\n\r\n\r\n\r\n", image, partialImage}},
        {"pending-sequence", 10, 3, {"text", esc + "[4"}},
    };
}

bool append(void* userdata, const uint8_t* bytes, size_t length) {
    static_cast<std::string*>(userdata)->append(reinterpret_cast<const char*>(bytes), length);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const uint64_t pendingTail = 256;
    const uint64_t scrollbackBytes = 1 << 20;
    for (const Seed& seed : seeds()) {
        TesseltTerminal term = nullptr;
        if (tesselt_terminal_new(nullptr, &term, seed.cols, seed.rows) != TESSELT_SUCCESS) return 1;
        tesselt_terminal_set(term, TESSELT_OPT_PENDING_TAIL, &pendingTail);
        tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &scrollbackBytes);
        // Both options are set before the first byte of output.
        for (const std::string& bytes : seed.output) {
            tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                      bytes.size());
        }
        std::string snapshot;
        const TesseltResult written = tesselt_terminal_write_snapshot(term, &append, &snapshot);
        // The terminal is freed before the result is checked, so the failure path releases it too.
        // The snapshot stays usable because append copied the bytes.
        tesselt_terminal_free(term);
        if (written != TESSELT_SUCCESS) {
            std::fprintf(stderr, "%s: the snapshot could not be written (%d)\n", seed.name,
                         static_cast<int>(written));
            return 1;
        }
        // Binary mode keeps newline bytes inside the snapshot from being translated on Windows.
        std::ofstream(std::string(argv[1]) + "/" + seed.name, std::ios::binary) << snapshot;
    }
    return 0;
}
