// Creating, reading back and removing a command-line draft.
#include "OmbryLibrary/editor/CommandLineDraftFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>

#include "OmbryLibrary/editor/DescriptorWrite.h"
#include "ai-core/base/UUID.h"
#include "ai-core/base/UnicodeText.h"
#include "common/PrivateFolder.h"
#include "common/RuntimeFolder.h"

namespace OmbryLibrary {
namespace {

constexpr std::size_t nameRandomCharacters = 8;

// Takes the first eight characters of a random UUID's text, which lie before its first hyphen. The
// cast to unsigned char is needed because tolower() is undefined for negative values.
std::string randomName() {
    std::string text = VarekAICore::UUID::random().text().substr(0, nameRandomCharacters);
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return "command-" + text + ".sh";
}

}  // namespace

const char* CommandLineDraftFile::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::folder:
            return "The drafts folder could not be made.";
        case Case::unsafeFolder:
            return "The drafts folder is not a private folder of this user.";
        case Case::fileWriteUnknown:
            return "The draft file could not be created.";
        case Case::write:
            return "The draft file could not be written.";
        case Case::read:
            return "The draft file could not be read.";
        case Case::readTooLarge:
            return "The draft file is too large.";
        case Case::inapplicableEncoding:
            return "The draft file is not UTF-8 text.";
    }
    return "";
}

// The folder is made and checked before the file is created in it, so the command line is never
// written to a folder that fails the check.
CommandLineDraftFile CommandLineDraftFile::create(const std::string& text,
                                                  const std::filesystem::path& folder) {
    if (const int error = OmbryCommon::makePrivateFolders(folder))
        throw Failure(Failure::Case::folder, error);
    // A folder found in place is used only when it is private: another user's or an open
    // folder would expose the command line or let it be swapped.
    if (!OmbryCommon::isPrivateFolder(folder)) throw Failure(Failure::Case::unsafeFolder);
    CommandLineDraftFile draft{folder / randomName()};
    // O_EXCL makes a clash of names fail instead of overwriting another draft; it is reported as
    // fileWriteUnknown and no second name is tried.
    const int fd =
        ::open(draft.url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw Failure(Failure::Case::fileWriteUnknown, errno);
    const bool wrote = writeAll(fd, text + "\n");
    // Saved at once, because close() may change errno.
    const int writeError = errno;
    // close() stands first so that it runs whether or not the write succeeded. Its own failure
    // counts as a failed write, since some errors show only then; if both fail, the write's error
    // is reported.
    if (::close(fd) != 0 || !wrote) {
        const int error = wrote ? errno : writeError;
        // Takes away the incomplete draft before throwing.
        draft.remove();
        throw Failure(Failure::Case::write, error);
    }
    return draft;
}

std::string CommandLineDraftFile::read() const {
    // Non-blocking and without following a link: a FIFO or link put in its place never stalls
    // the main thread.
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) throw Failure(Failure::Case::read, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        // EINVAL stands both for a failed fstat() and for something that is not a regular file.
        throw Failure(Failure::Case::read, EINVAL);
    }
    std::string bytes;
    std::array<char, 4096> chunk{};
    // Stops once the limit is passed, so at most one chunk too many is held. A file of 70000 bytes
    // ends the loop at 69632, and one of exactly 65536 goes on to the read that finds its end.
    while (bytes.size() <= maximumBytes) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // errno is kept before close() can replace it.
            const int error = errno;
            ::close(fd);
            throw Failure(Failure::Case::read, error);
        }
        if (got == 0) break;
        bytes.append(chunk.data(), std::size_t(got));
    }
    ::close(fd);
    if (bytes.size() > maximumBytes) throw Failure(Failure::Case::readTooLarge);
    if (!VarekAICore::isValidUTF8(bytes)) throw Failure(Failure::Case::inapplicableEncoding);
    // CR LF is tested first, or its CR would stay behind. Only one terminator goes: "ls\n" gives
    // back "ls" as create() received it, and "ls\n\n" gives "ls\n".
    if (bytes.ends_with("\r\n"))
        bytes.resize(bytes.size() - 2);
    else if (bytes.ends_with('\n'))
        bytes.pop_back();
    return bytes;
}

// unlink() removes the name itself, so a link put at the path goes and its target stays.
void CommandLineDraftFile::remove() const {
    ::unlink(url.c_str());
}

}  // namespace OmbryLibrary
