// The file, temporary-file and shared-memory media on real files in a private folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/KittyTestSupport.h"
#include "kitty/ImageBytes.h"
#include "kitty/KittyLimits.h"
#include "kitty/TransmissionMedia.h"
#include "screen/images/ImageStorage.h"
#include "support/LogCapture.h"

namespace zaririrovi {
namespace {

namespace fs = std::filesystem;
using testing::ApcTerminal;
using testing::base64;
using testing::kittyReply;

// Checks how image data is read when a command names a file, a temporary file or a shared-memory
// object instead of carrying the pixels itself. Each test builds its object on disk or in shared
// memory, sends one command through the terminal and compares the reply, then looks at what is
// left behind: plain files stay, while accepted temporary files and opened shared-memory objects
// are removed. Some tests skip the terminal and call TransmissionMedia directly, where a buffer
// length or a path rule has to be seen. The 16 bytes here are the payload most cases share, one 2
// x 2 image at 4 bytes a pixel.
const std::string pixels = testing::samplePixels(2, 2, 4);  // 16 bytes

class KittyMediaTest : public ::testing::Test {
protected:
    // File and shared-memory media have to be switched on before a test can send them; a terminal
    // without these options answers "unsupported medium". The temporary directory is set last
    // because it needs the folder that mkdtemp has just made.
    KittyMediaTest() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kitty-media-XXXXXX";
        folder = mkdtemp(pattern);
        t.setBool(TESSELT_OPT_IMAGE_FILES_ALLOWED, true);
        t.setBool(TESSELT_OPT_SHARED_MEMORY_ALLOWED, true);
        setTemporaryDirectory(folder.string());
    }
    ~KittyMediaTest() override { fs::remove_all(folder); }

    // Returns void because gtest's ASSERT macros return from the enclosing function without a
    // value. This also lets the constructor use the check, since a constructor cannot contain an
    // ASSERT itself. A failure leaves this helper but does not stop the caller.
    void setTemporaryDirectory(const std::string& path) {
        // The struct points into path without copying it, so path has to stay alive until the set
        // call returns.
        TesseltString text{reinterpret_cast<const uint8_t*>(path.data()), path.size()};
        ASSERT_EQ(tesselt_terminal_set(t.term, TESSELT_OPT_TEMPORARY_FILE_TEXT, &text), TESSELT_SUCCESS);
    }
    // A name may contain subfolders, which are created first. The stream is a temporary that
    // closes at the end of its statement, so the bytes are in the file before the path is returned
    // and sent.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The path travels base64-encoded as the payload, after the semicolon. An empty path still
    // sends the semicolon, which differs from a command with no payload at all.
    std::string send(std::string_view keys, const std::string& path) {
        t.apc("G" + std::string(keys) + ";" + base64(path));
        return t.takeReplies();
    }

    ApcTerminal t;
    fs::path folder;
};

TEST_F(KittyMediaTest, FileMedium) {
    // The file is 2 + 16 + 2 = 20 bytes, so O=2 with S=16 cuts out exactly the pixels. If either
    // key were ignored, the x or y padding would end up in the image or the length would be wrong.
    const fs::path file = write("image.rgba", "xx" + pixels + "yy");
    EXPECT_EQ(send("i=1,s=2,v=2,t=f,O=2,S=16", file), kittyReply("i=1", "OK"));
    EXPECT_EQ(testing::pixelsOf(*t.core().screen().images().findImage(1)), pixels);
    EXPECT_TRUE(fs::exists(file));  // a plain file is never deleted
    EXPECT_EQ(send("i=2,s=2,v=2,t=f,O=2", file), kittyReply("i=2", "EINVAL: invalid data"));  // 18 bytes
    // Bytes 2 to 18 do exist in the 20-byte file, so the read itself can succeed; 17 bytes are
    // still one too many for a 2 x 2 image.
    EXPECT_EQ(send("i=3,s=2,v=2,t=f,O=2,S=17", file), kittyReply("i=3", "EINVAL: invalid data"));
    // An offset of 100 lies beyond the end of the 20-byte file.
    EXPECT_EQ(send("i=4,s=2,v=2,t=f,O=100", file), kittyReply("i=4", "EINVAL: invalid data"));
    EXPECT_EQ(send("i=5,s=2,v=2,t=f", (folder / "missing").string()), kittyReply("i=5", "EINVAL: invalid data"));
    // The explicit length 3 keeps the zero byte inside the string. Built from the literal alone,
    // the path would end at "a" and test something else.
    EXPECT_EQ(send("i=6,s=2,v=2,t=f", std::string("a\0b", 3)), kittyReply("i=6", "EINVAL: invalid data"));
    // The file is the one that loaded at the start, so this refusal can come from the option
    // alone.
    t.setBool(TESSELT_OPT_IMAGE_FILES_ALLOWED, false);
    EXPECT_EQ(send("i=7,s=2,v=2,t=f", file), kittyReply("i=7", "EINVAL: unsupported medium"));
}

TEST_F(KittyMediaTest, SpecialFilesAreRefusedWithoutBlocking) {
    testing::LogCapture log;
    const fs::path fifo = folder / "tty-graphics-protocol-fifo";
    // Opening a FIFO for reading normally waits until a writer appears, and none ever does here. A
    // blocking open would therefore hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(send("i=1,s=2,v=2,t=f", fifo), kittyReply("i=1", "EINVAL: invalid data"));  // no hang
    EXPECT_TRUE(log.has("kitty_gfx", "file is not a regular file kind=named_pipe"));
    // The FIFO carries the marker in its name and lies in the temporary directory, so its file
    // type is the reason left for refusing it as a temporary file.
    EXPECT_EQ(send("i=1,s=2,v=2,t=t", fifo), kittyReply("i=1", "EINVAL: invalid data"));
    // symlink_status looks at the entry itself without opening it, so the check cannot block on
    // the FIFO either.
    EXPECT_TRUE(fs::exists(fs::symlink_status(fifo)));  // not deleted
    // A device is refused by its path before it is opened (opening one can act on it).
    log.clear();
    EXPECT_EQ(send("i=1,s=2,v=2,t=f", "/dev/null"), kittyReply("i=1", "EINVAL: invalid data"));
    EXPECT_TRUE(log.has("kitty_gfx", "failed to validate image file path: error.InvalidData"));
    EXPECT_FALSE(log.has("kitty_gfx", "file is not a regular file kind=character_device"));
    const fs::path deviceLink = folder / "tty-graphics-protocol-device";
    // The link passes by its own name and place, but it leads to a device. The path must be judged
    // by where it leads, otherwise a link would get round the device rule.
    fs::create_symlink("/dev/null", deviceLink);
    // Without this, the message logged for /dev/null above would satisfy the next check.
    log.clear();
    EXPECT_EQ(send("i=1,s=2,v=2,t=t", deviceLink), kittyReply("i=1", "EINVAL: invalid data"));
    EXPECT_TRUE(log.has("kitty_gfx", "failed to validate image file path: error.InvalidData"));
    EXPECT_FALSE(log.has("kitty_gfx", "file is not a regular file kind=character_device"));
    EXPECT_TRUE(fs::is_symlink(deviceLink));
    EXPECT_EQ(send("i=1,s=2,v=2,t=f", "/proc/self/status"), kittyReply("i=1", "EINVAL: invalid data"));
    EXPECT_TRUE(log.has("kitty_gfx", "failed to validate image file path: error.InvalidData"));
    const fs::path dir = folder / "tty-graphics-protocol-d";
    // The name fits the temporary-file rule and a directory does not block when opened, so this
    // reaches the file-type check, as the logged kind shows.
    fs::create_directory(dir);
    EXPECT_EQ(send("i=1,s=2,v=2,t=t", dir), kittyReply("i=1", "EINVAL: invalid data"));
    EXPECT_TRUE(log.has("kitty_gfx", "file is not a regular file kind=directory"));
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(KittyMediaTest, TemporaryFileMedium) {
    // The file meets both conditions of the medium: the marker is in its name and it lies in the
    // directory the constructor configured.
    const fs::path good = write("tty-graphics-protocol-x", pixels);
    EXPECT_EQ(send("i=1,s=2,v=2,t=t", good), kittyReply("i=1", "OK"));
    EXPECT_FALSE(fs::exists(good));  // read, then deleted

    const fs::path badName = write("other-name", pixels);
    EXPECT_EQ(send("i=2,s=2,v=2,t=t", badName), kittyReply("i=2", "EINVAL: temporary file not named correctly"));
    EXPECT_TRUE(fs::exists(badName));

    // The marker must be in the file's own name: a marked folder does not make its files
    // temporary, and nothing in it is read or deleted.
    const fs::path inMarkedFolder = write("tty-graphics-protocol-dir/victim.txt", pixels);
    EXPECT_EQ(send("i=3,s=2,v=2,t=t", inMarkedFolder),
              kittyReply("i=3", "EINVAL: temporary file not named correctly"));
    EXPECT_TRUE(fs::exists(inMarkedFolder));
    // The marker appears in an outer folder and in the file name. The last component decides, so
    // this one is accepted and deleted.
    const fs::path markedInMarkedFolder = write("tty-graphics-protocol/sub/tty-graphics-protocol-x", pixels);
    EXPECT_EQ(send("i=3,s=2,v=2,t=t", markedInMarkedFolder), kittyReply("i=3", "OK"));
    EXPECT_FALSE(fs::exists(markedInMarkedFolder));

    // A link with the marker in a temporary folder that points outside: refused, nothing deleted.
    const fs::path link = folder / "tty-graphics-protocol-link";
    // The link's own name and folder would pass; its target /etc/passwd is outside. The reply
    // names the location, which shows that the resolved path is the one compared with the
    // temporary folders.
    fs::create_symlink("/etc/passwd", link);
    EXPECT_EQ(send("i=4,s=2,v=2,t=t", link), kittyReply("i=4", "EINVAL: temporary file not in temp dir"));
    EXPECT_TRUE(fs::exists("/etc/passwd"));
    EXPECT_TRUE(fs::is_symlink(link));

    // The configured folder counts as a temporary folder, other folders do not.
    char pattern[] = "/var/tmp/kitty-media-XXXXXX";
    const fs::path configured = mkdtemp(pattern);
    const fs::path outside = configured / "tty-graphics-protocol-y";
    std::ofstream(outside, std::ios::binary) << pixels;
    EXPECT_EQ(send("i=5,s=2,v=2,t=t", outside), kittyReply("i=5", "EINVAL: temporary file not in temp dir"));
    EXPECT_TRUE(fs::exists(outside));
    setTemporaryDirectory(configured.string());
    EXPECT_EQ(send("i=5,s=2,v=2,t=t", outside), kittyReply("i=5", "OK"));
    EXPECT_FALSE(fs::exists(outside));
    fs::remove_all(configured);

    // Passing null clears the directory, and that switches off the whole t=t medium: a file with a
    // correct name gets "unsupported medium" and stays, although plain files are still allowed.
    ASSERT_EQ(tesselt_terminal_set(t.term, TESSELT_OPT_TEMPORARY_FILE_TEXT, nullptr), TESSELT_SUCCESS);
    const fs::path unused = write("tty-graphics-protocol-z", pixels);
    EXPECT_EQ(send("i=6,s=2,v=2,t=t", unused), kittyReply("i=6", "EINVAL: unsupported medium"));
    EXPECT_TRUE(fs::exists(unused));
}

// liesUnder compares whole path components, not text. "/a/bc" begins with the characters of "/a/b"
// but is a sibling, so it is outside. A trailing slash on the folder changes nothing, a path
// counts as lying under itself, and an empty folder contains nothing.
TEST_F(KittyMediaTest, DeletionHappensOnlyWhereTheCheckedFileStands) {
    EXPECT_TRUE(TransmissionMedia::liesUnder("/a/b/c", "/a/b"));
    EXPECT_TRUE(TransmissionMedia::liesUnder("/a/b/c", "/a/b/"));
    EXPECT_TRUE(TransmissionMedia::liesUnder("/a/b", "/a/b"));
    EXPECT_FALSE(TransmissionMedia::liesUnder("/a/bc", "/a/b"));
    EXPECT_FALSE(TransmissionMedia::liesUnder("/a", "/a/b"));
    EXPECT_FALSE(TransmissionMedia::liesUnder("/a/b", ""));
}

TEST_F(KittyMediaTest, LimitsAtTheirBoundaries) {
    // Sparse files: only the sizes matter.
    const fs::path exact = folder / "exact";
    { std::ofstream(exact, std::ios::binary); }
    // 419,430,400 is 400 x 1024 x 1024 bytes. Growing the file by its size alone writes no data,
    // so the test stays quick and takes almost no disk space.
    fs::resize_file(exact, 419'430'400);
    EXPECT_EQ(send("i=1,s=2,v=2,t=f", exact), kittyReply("i=1", "EINVAL: invalid data"));  // must stay below
    // One byte above the limit, asked for explicitly.
    EXPECT_EQ(send("i=1,s=2,v=2,t=f,S=419430401", exact), kittyReply("i=1", "EINVAL: invalid data"));
    // Exactly the limit with S is read (then its length does not fit a 2 x 2 image).
    EXPECT_EQ(send("i=1,s=2,v=2,t=f,S=419430400", exact), kittyReply("i=1", "EINVAL: invalid data"));
}

TEST_F(KittyMediaTest, AnEmptyPathIsInvalidData) {
    testing::LogCapture log;
    for (const char* medium : {"f", "t"}) {
        SCOPED_TRACE(medium);
        // Both media log the same text, so the log is emptied for each one; otherwise the message
        // from "f" would also pass for "t".
        log.clear();
        // No payload at all, and an empty one.
        t.apc(std::string("Ga=t,t=") + medium + ",f=32,s=1,v=1,i=5");
        EXPECT_EQ(t.takeReplies(), kittyReply("i=5", "EINVAL: invalid data"));
        // send adds the semicolon even for an empty path, so this is the empty payload; the
        // command above has no semicolon.
        EXPECT_EQ(send(std::string("a=t,f=32,s=1,v=1,i=5,t=") + medium, ""),
                  kittyReply("i=5", "EINVAL: invalid data"));
        EXPECT_TRUE(log.has("kitty_gfx", "empty image file path"));
    }
    // Calls the reader directly to see what the reply cannot show: after the error the loading
    // buffer is still empty.
    LoadingImage loading;
    Transmission transmission;
    transmission.width = transmission.height = 1;
    EXPECT_EQ(TransmissionMedia::readFile(loading, heapAllocator(), std::string_view{}, transmission,
                                          ImageStorage::defaultByteLimit)
                  .error(),
              CoreError::invalidData);
    EXPECT_EQ(loading.bufferLength, 0u);
}

// A file sent without a size is read no further than the image's format can hold, and one
// byte more: a huge (sparse) file costs a few bytes, and a longer file still fails its length.
TEST_F(KittyMediaTest, AFileWithoutASizeIsReadOnlyAsFarAsTheImageCanHold) {
    const fs::path huge = folder / "huge";
    std::ofstream(huge, std::ios::binary) << pixels;
    // The first 16 bytes are valid pixels and the rest is a hole up to 10 GiB. The 64-bit constant
    // is needed because 10 << 30 does not fit in a 32-bit int.
    fs::resize_file(huge, uint64_t{10} << 30);
    Transmission raw;
    raw.width = raw.height = 2;
    Transmission compressed = raw;
    compressed.compressed = true;
    Transmission png;
    png.format = TransmissionFormat::png;
    Transmission tooWide = raw;
    tooWide.width = KittyLimits::maxDimension + 1;
    // A small stand-alone limit, so that the PNG row shows the caller's budget being used: a PNG's
    // encoded length cannot be worked out from its dimensions.
    constexpr uint64_t budget = 100'000;
    const struct {
        const char* name;
        // Holds a reference, so the Transmission objects above must outlive the table.
        const Transmission& transmission;
        uint64_t expected;
    } cases[] = {
        {"raw pixels: width x height x 4, and one", raw, 17},
        {"compressed pixels: zlib's bound, and one", compressed, compressBound(16) + 1},
        {"PNG: the encoded-byte budget", png, budget},
        {"dimensions that fail anyway: nothing", tooWide, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoadingImage loading;
        // Reading one byte past the possible size is what tells a longer file from a fitting one:
        // a 2 x 2 image needs 16 bytes, so 17 are read and the later length check fails. Stopping
        // at 16 would accept the huge file as a good image.
        ASSERT_TRUE(TransmissionMedia::readFile(loading, heapAllocator(), huge.string(),
                                                testCase.transmission, budget));
        EXPECT_EQ(loading.bufferLength, testCase.expected);
        // The buffer must not be larger than what is read; the minimum of 1 leaves room for a
        // one-byte allocation in the row that reads nothing.
        EXPECT_LE(loading.bufferCapacity, std::max<uint64_t>(testCase.expected, 1));
        // The buffer has to go back to the same allocator that readFile was given, once per row,
        // because each row uses a fresh LoadingImage.
        ImageBytes::release(loading, heapAllocator());
    }
    // Through the terminal: the 10 GiB file is refused by its length, the exact one loads.
    EXPECT_EQ(send("i=1,s=2,v=2,t=f", huge), kittyReply("i=1", "EINVAL: invalid data"));
    const fs::path exact = write("exact.rgba", pixels);
    EXPECT_EQ(send("i=2,s=2,v=2,t=f", exact), kittyReply("i=2", "OK"));
    const fs::path packed = write("packed.z", testing::zlibCompress(pixels));
    EXPECT_EQ(send("i=3,s=2,v=2,t=f,o=z", packed), kittyReply("i=3", "OK"));
    const fs::path image = write("image.png", testing::encodePng(pixels, 2, 2));
    EXPECT_EQ(send("i=4,t=f,f=100", image), kittyReply("i=4", "OK"));
}

// Owns one named shared-memory object for a scope: it is created with its bytes in the constructor
// and its name is removed in the destructor, so that the next block can use the same name again.
class SharedMemoryObject {
public:
    SharedMemoryObject(const std::string& name, const std::string& bytes) : name_(name) {
        // O_EXCL makes creation fail if the name is still taken, so an object left by an earlier
        // block cannot pass for the new one.
        const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR | O_EXCL, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    // The terminal has often unlinked the name already. The second unlink then just returns an
    // error, which is ignored.
    ~SharedMemoryObject() { shm_unlink(name_.c_str()); }
    // Opens without O_CREAT, so asking cannot bring the object back.
    bool exists() const {
        const int fd = shm_open(name_.c_str(), O_RDONLY, 0);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }

private:
    std::string name_;
};

TEST_F(KittyMediaTest, SharedMemoryMedium) {
    testing::LogCapture log;
    // The process id keeps test processes that run at the same time from sharing a name.
    const std::string name = "/kitty-media-test-" + std::to_string(getpid());
    {
        SharedMemoryObject object(name, pixels);
        EXPECT_EQ(send("i=1,s=2,v=2,t=s", name), kittyReply("i=1", "OK"));
        EXPECT_FALSE(object.exists());  // unlinked after reading
    }
    {
        // A failed load consumes the object too: 15 bytes do not make a 2 x 2 image, yet the name
        // is gone afterwards.
        SharedMemoryObject object(name, pixels.substr(0, 15));  // one byte short
        EXPECT_EQ(send("i=2,s=2,v=2,t=s", name), kittyReply("i=2", "EINVAL: invalid data"));
        EXPECT_FALSE(object.exists());
    }
    {
        SharedMemoryObject object(name, "");
        EXPECT_EQ(send("i=3,s=2,v=2,t=s", name), kittyReply("i=3", "EINVAL: invalid data"));
        EXPECT_FALSE(object.exists());
    }
    {
        SharedMemoryObject object(name, testing::zlibCompress(pixels));
        EXPECT_EQ(send("i=4,s=2,v=2,t=s,o=z", name), kittyReply("i=4", "OK"));
    }
    {
        SharedMemoryObject object(name, pixels);
        EXPECT_EQ(send("i=5,s=10001,v=2,t=s", name), kittyReply("i=5", "EINVAL: dimensions too large"));
    }
    // Names refused by their form: nothing after the slash, the two dot entries, a second slash
    // inside, and 256 characters. The logged message differs from the "unable to open" text for a
    // missing object, so it shows that the name itself was refused.
    const std::vector<std::string> badNames = {"/", "/.", "/..", "/a/b", "/../etc/passwd", std::string(256, 'a')};
    for (const std::string& bad : badNames) {
        SCOPED_TRACE(bad);
        log.clear();
        EXPECT_EQ(send("i=6,s=2,v=2,t=s", bad), kittyReply("i=6", "EINVAL: invalid data"));
        EXPECT_TRUE(log.has("kitty_gfx", "invalid shared memory name"));
    }
    {
        // A FIFO where an object is named: refused at once, never waited on in open.
        const std::string fifoName = name + "-fifo";
        // Linux keeps shared-memory objects as entries in /dev/shm, so a FIFO made there can be
        // reached through shm_open under this name.
        const std::string fifoPath = "/dev/shm" + fifoName;
        ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
        std::atomic<bool> answered{false};
        std::atomic<bool> unblocked{false};
        // Keeps a failure from hanging the test run. It looks every 5 ms whether send has returned
        // and steps in after 10 seconds.
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!answered && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (answered) return;
            // A reader stuck in open is let go by a writer, and the test fails.
            unblocked = true;
            // Opening the write end wakes a reader that waits in open. With O_NONBLOCK this open
            // fails at once when no reader is there, so the watchdog cannot get stuck itself.
            const int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        });
        const std::string reply = send("i=9,s=1,v=1,f=32,t=s", fifoName);
        // Has to be set before the join, or the join would wait out the full 10 seconds. The join
        // in turn comes before the FIFO is removed and before unblocked is read, because the
        // watchdog uses both.
        answered = true;
        watchdog.join();
        ::unlink(fifoPath.c_str());
        EXPECT_FALSE(unblocked) << "the output thread blocked opening a FIFO";
        EXPECT_EQ(reply, kittyReply("i=9", "EINVAL: invalid data"));
    }
    EXPECT_EQ(send("i=7,s=2,v=2,t=s", "/kitty-media-test-missing"), kittyReply("i=7", "EINVAL: invalid data"));
    EXPECT_TRUE(log.has("kitty_gfx", "unable to open shared memory /kitty-media-test-missing: .NOENT"));
    t.setBool(TESSELT_OPT_SHARED_MEMORY_ALLOWED, false);
    // A valid object under a valid name, so the option alone causes the refusal. With the medium
    // off the object is not consumed, unlike in the failed loads above.
    SharedMemoryObject object(name, pixels);
    EXPECT_EQ(send("i=8,s=2,v=2,t=s", name), kittyReply("i=8", "EINVAL: unsupported medium"));
    EXPECT_TRUE(object.exists());
}

}  // namespace
}  // namespace zaririrovi
