#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <vector>

#include "OmbryLibrary/paste/PastedImageStore.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using OmbryLibrary::PastedImageStore;
using OmbryLibrary::Testing::contentsOf;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using Clock = PastedImageStore::Clock;
using FailureCase = PastedImageStore::FailureCase;

std::vector<std::byte> bytes(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::optional<FailureCase> failureOf(const PastedImageStore& store,
                                     std::span<const std::byte> data) {
    try {
        store.write(data, Clock::now());
    } catch (const PastedImageStore::Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

void setModified(const fs::path& file, Clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec times[2] = {
        {seconds.count(), static_cast<long>((since - seconds) / std::chrono::nanoseconds(1))},
        {seconds.count(), static_cast<long>((since - seconds) / std::chrono::nanoseconds(1))}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(PastedImageStoreTest, WritesAPrivateFileUnderAFreshName) {
    TemporaryFolder temporary;
    const PastedImageStore store(temporary.path / "cache" / "app" / "Pasted Images");
    const auto first = store.write(bytes("png-1"), Clock::now());
    const auto second = store.write(bytes("png-2"), Clock::now());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), store.directory());
    EXPECT_EQ(contentsOf(first), "png-1");
    EXPECT_EQ(modeOf(first), 0600u);
    EXPECT_EQ(modeOf(store.directory()), 0700u);
    EXPECT_EQ(modeOf(store.directory().parent_path()), 0700u);
    static const std::regex name(R"(pasted-\d{8}-\d{6}-[0-9a-f]{8}\.png)");
    for (const auto& path : {first, second}) {
        EXPECT_EQ(path.filename().string().size(), PastedImageStore::fileNameLength);
        EXPECT_TRUE(std::regex_match(path.filename().string(), name)) << path;
    }
}

TEST(PastedImageStoreTest, SizeLimit) {
    TemporaryFolder temporary;
    const PastedImageStore store(temporary.path / "images");
    std::vector<std::byte> image(PastedImageStore::maximumBytes + 1, std::byte{1});
    EXPECT_EQ(failureOf(store, image), FailureCase::tooLarge);
    EXPECT_FALSE(fs::exists(store.directory()));  // refused before the folder is made
    image.pop_back();
    const auto path = store.write(image, Clock::now());
    EXPECT_EQ(fs::file_size(path), PastedImageStore::maximumBytes);
}

TEST(PastedImageStoreTest, FolderThatIsNotPrivateIsRefused) {
    TemporaryFolder temporary;
    const fs::path open = temporary.path / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms(0755));
    const fs::path file = temporary.path / "file";
    writeFile(file, "x");
    const fs::path elsewhere = temporary.path / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms(0700));
    const fs::path link = temporary.path / "link";
    fs::create_directory_symlink(elsewhere, link);
    for (const auto& folder : {open, file, link})
        EXPECT_EQ(failureOf(PastedImageStore(folder), bytes("png")), FailureCase::unsafeDirectory)
            << folder;
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_empty(open));
    if (::getuid() == 0) {
        const fs::path foreign = temporary.path / "foreign";
        fs::create_directory(foreign);
        fs::permissions(foreign, fs::perms(0700));
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(failureOf(PastedImageStore(foreign), bytes("png")), FailureCase::unsafeDirectory);
        EXPECT_TRUE(fs::is_empty(foreign));
    }
}

// The folder swapped for a link to another private folder between two pastes: the second
// write goes nowhere.
TEST(PastedImageStoreTest, FolderSwappedForALinkBetweenPastesIsNotWrittenThrough) {
    TemporaryFolder temporary;
    const fs::path folder = temporary.path / "Pasted Images";
    const PastedImageStore store(folder);
    store.write(bytes("first"), Clock::now());
    const fs::path other = temporary.path / "other";
    fs::create_directory(other);
    fs::permissions(other, fs::perms(0700));
    fs::rename(folder, temporary.path / "moved");
    fs::create_directory_symlink(other, folder);
    try {
        store.write(bytes("second"), Clock::now());
        ADD_FAILURE() << "written through a link";
    } catch (const PastedImageStore::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), FailureCase::unsafeDirectory);
        EXPECT_STREQ(failure.what(),
                     "The pasted-images folder is not private. Nothing was pasted.");
    }
    EXPECT_TRUE(fs::is_empty(other));
}

TEST(PastedImageStoreTest, WritingPrunesImagesOlderThanADay) {
    TemporaryFolder temporary;
    const PastedImageStore store(temporary.path / "images");
    const auto now = Clock::now();
    store.write(bytes("seed"), now);  // makes the folder
    const fs::path old = store.directory() / "pasted-x.png";
    const fs::path dayOld = store.directory() / "pasted-y.png";
    const fs::path notes = store.directory() / "notes.txt";
    const fs::path jpeg = store.directory() / "pasted-x.jpg";
    for (const auto& file : {old, dayOld, notes, jpeg}) {
        writeFile(file, "x");
        setModified(file, now - std::chrono::seconds(86'401));
    }
    setModified(dayOld, now - PastedImageStore::maximumAge);
    store.write(bytes("new"), now);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(dayOld));  // exactly one day old stays
    EXPECT_TRUE(fs::exists(notes));
    EXPECT_TRUE(fs::exists(jpeg));
}

TEST(PastedImageStoreTest, FailureSentences) {
    EXPECT_STREQ(PastedImageStore::Failure(FailureCase::tooLarge).what(),
                 "The image is larger than 50 MB. Nothing was pasted.");
    EXPECT_STREQ(PastedImageStore::Failure(FailureCase::writeFailed).what(),
                 "The image could not be saved. Nothing was pasted.");
}

TEST(PastedImageStoreTest, DefaultFolderUnderTheUserCaches) {
    ::setenv("XDG_CACHE_HOME", "/tmp/ombry-test-cache", 1);
    EXPECT_EQ(PastedImageStore::defaultDirectory("com.vareklab.ombry"),
              fs::path("/tmp/ombry-test-cache/com.vareklab.ombry/Pasted Images"));
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
