// Listing, saving, finding and deleting saved layout files.
#include "OmbryLibrary/layout/LayoutLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "OmbryLibrary/files/NameCollator.h"
#include "OmbryLibrary/layout/LayoutTOML.h"
#include "ai-core/base/UnicodeText.h"
#include "common/OwnedDescriptor.h"
#include "common/PrivateFile.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary {
namespace fs = std::filesystem;
namespace {

// Owner read and write only; writeAtomically passes it for new files and for rewritten ones.
constexpr mode_t fileMode = 0600;
// A file over the limit takes at least five reads: four full chunks give 65536 bytes and the fifth
// asks for the one byte past them.
constexpr std::size_t readChunkBytes = 16384;

// The error number arrives by value, so building the path string cannot change what is reported
// even when the caller passed errno.
[[noreturn]] void failWith(int error, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), path.string());
}

// A file's text: a regular file read without blocking, at most one byte past the limit (so
// the reader can tell it is too large); invalid UTF-8 becomes U+FFFD. Throws a description.
struct ReadFailure {
    std::string description;
};

// Opens first and checks the type on the open descriptor, so the file that was checked is the file
// that is read. Every failure leaves as a ReadFailure, which load turns into one line of its error
// list.
std::string readLayoutText(const fs::path& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, which the type check
    // below then refuses. O_NOCTTY keeps a terminal from becoming the controlling one. Symbolic
    // links are followed.
    OmbryCommon::OwnedDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) throw ReadFailure{std::strerror(errno)};
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw ReadFailure{std::strerror(errno)};
    if (!S_ISREG(status.st_mode)) throw ReadFailure{LayoutLibrary::notRegularDescription};
    std::string bytes;
    // With the extra byte, a 70000-byte file yields 65537 bytes and decode answers tooLarge; a cut
    // at exactly 65536 would look like a complete file.
    const std::size_t limit = LayoutTOML::maximumFileSize + 1;
    char chunk[readChunkBytes];
    while (bytes.size() < limit) {
        // A read may return less than asked, so the remaining room is worked out afresh each time
        // and bytes never grows past limit.
        const ssize_t got = ::read(file.get(), chunk, std::min(sizeof chunk, limit - bytes.size()));
        if (got < 0) {
            // A signal arrived before any data was read; the same read is tried again.
            if (errno == EINTR) continue;
            throw ReadFailure{std::strerror(errno)};
        }
        if (got == 0) break;
        bytes.append(chunk, std::size_t(got));
    }
    // Valid text goes back unchanged. Otherwise it is rebuilt scalar by scalar, and since U+FFFD
    // takes three bytes the result can be longer than what was read; decode's size check applies
    // to that result.
    if (VarekAICore::isValidUTF8(bytes)) return bytes;
    std::string text;
    text.reserve(bytes.size());
    VarekAICore::forEachScalar(bytes,
                               [&](char32_t scalar) { VarekAICore::appendScalar(text, scalar); });
    return text;
}

// Throws with the path that could not be made, which may be a parent of the folder. The stat
// afterwards follows symbolic links, so a link to a folder is accepted, while something else found
// at the path is reported as ENOTDIR.
void createFolder(const fs::path& folder) {
    fs::path failedAt;
    if (const int error = OmbryCommon::makePrivateFolders(folder, &failedAt))
        failWith(error, failedAt);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) failWith(errno, folder);
    if (!S_ISDIR(status.st_mode)) failWith(ENOTDIR, folder);
}

// The text whole in a new private sibling, then renamed over the file.
void writeAtomically(const fs::path& file, const std::string& text) {
    if (const int error = OmbryCommon::writePrivateFile(file, text, {.mode = fileMode}))
        failWith(error, file);
}

// Tab is a control character to Unicode, not a space separator, so it needs its own test. The
// category covers the ordinary space, the no-break space U+00A0 and the ideographic space U+3000,
// but no line breaks.
bool isTrimmedSpace(char32_t scalar) {
    return scalar == U'\t' || u_charType(UChar32(scalar)) == U_SPACE_SEPARATOR;
}

// The range holds line feed, vertical tab, form feed and carriage return; the others are next
// line, line separator and paragraph separator.
bool isLineBreak(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

}  // namespace

// Decodes each file by itself, so a broken one adds an error line and the rest still load. Sorting
// works on pairs of name and index, and the entries are moved into their final order once at the
// end.
LayoutLibrary::LoadResult LayoutLibrary::load() const {
    LoadResult result;
    std::error_code error;
    // The error code overload makes a folder that does not exist yet an empty result instead of an
    // exception.
    fs::directory_iterator listing(directory_, error);
    if (error) return result;
    for (const fs::directory_entry& item : listing) {
        const fs::path& path = item.path();
        // The comparison is exact: "a.TOML" is passed over, and so is a file called just ".toml",
        // which has no extension to the filesystem library.
        if (path.extension() != ".toml") continue;
        const std::string file = path.filename().string();
        try {
            result.entries.push_back({path, LayoutTOML::decode(readLayoutText(path))});
        } catch (const ReadFailure& failure) {
            result.errors.push_back(file + ": " + failure.description);
        } catch (const LayoutTOML::Failure& failure) {
            result.errors.push_back(file + ": " + failure.what());
        }
    }
    const auto collator = nameCollator();
    // Each name is converted to ICU's string type once here, not again at every comparison.
    std::vector<std::pair<icu::UnicodeString, std::size_t>> keys;
    for (std::size_t i = 0; i < result.entries.size(); ++i)
        keys.emplace_back(icu::UnicodeString::fromUTF8(result.entries[i].spec.name), i);
    // Equal names keep their listing order, because the sort is stable.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) -> bool {
        // Without a collator names sort by code unit, which puts "Zoo" before "alpha".
        if (!collator) return a.first < b.first;
        UErrorCode status = U_ZERO_ERROR;
        return collator->compare(a.first, b.first, status) == UCOL_LESS;
    });
    std::vector<Entry> sorted;
    sorted.reserve(keys.size());
    // Every index occurs once in keys, so no entry is moved from twice.
    for (const auto& key : keys) sorted.push_back(std::move(result.entries[key.second]));
    result.entries = std::move(sorted);
    return result;
}

// Encodes and writes the layout, then reads the whole folder again to find other holders of its
// digit. An exception in that second part leaves the new file in place. Files that do not decode
// are not among the entries and stay untouched.
fs::path LayoutLibrary::save(const LayoutSpec& spec) const {
    createFolder(directory_);
    const fs::path file = directory_ / fileName(spec.name);
    // The new file first: when it cannot be written, the others keep their shortcut.
    writeAtomically(file, LayoutTOML::encode(spec));
    if (!spec.shortcut) return file;
    // load also returns the layout just written, which must be skipped or it would lose its own
    // digit. Composing both names makes "é" as one scalar equal to "e" with a combining accent.
    const std::string name = VarekAICore::canonicalComposition(spec.name);
    for (const Entry& entry : load().entries) {
        if (entry.spec.shortcut != spec.shortcut) continue;
        if (VarekAICore::canonicalComposition(entry.spec.name) == name) continue;
        // Only the digit changes. The copy goes back to the path it was loaded from, which need
        // not be the one fileName would give.
        LayoutSpec stripped = entry.spec;
        stripped.shortcut.reset();
        writeAtomically(entry.url, LayoutTOML::encode(stripped));
    }
    return file;
}

// Reads and decodes the folder on each call. Decoding admits only 1 to 9, so layout(0) finds
// nothing.
std::optional<LayoutSpec> LayoutLibrary::layout(int shortcut) const {
    // The loop's range keeps the temporary LoadResult alive until the loop ends, and as nobody
    // else holds it the spec can be moved out.
    for (Entry& entry : load().entries)
        if (entry.spec.shortcut == shortcut) return std::move(entry.spec);
    return std::nullopt;
}

// Goes by the file name made from the name, not by the name stored inside a file, so a file
// renamed by hand is not found. A missing file throws with ENOENT, and a symbolic link is removed
// without its target.
void LayoutLibrary::deleteLayout(const std::string& name) const {
    const fs::path file = directory_ / fileName(name);
    if (::unlink(file.c_str()) != 0) failWith(errno, file);
}

// Replaces characters first, then trims spaces, then drops dots, then cuts. For example " ..a:b "
// becomes " ..a-b ", then "..a-b", then "a-b", and the answer is "a-b.toml".
std::string LayoutLibrary::fileName(const std::string& name) {
    // Character by character (extended grapheme clusters), judged by their first scalar.
    std::vector<std::string> characters;
    const auto bounds = VarekAICore::graphemeBoundaries(name);
    // Neighbouring boundaries enclose one character. Writing the test as i + 1 < size also covers
    // an empty list, where size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        std::string character = name.substr(bounds[i], bounds[i + 1] - bounds[i]);
        std::size_t index = 0;
        const char32_t first = VarekAICore::decodeScalar(character, index);
        // The whole cluster is replaced, so a carriage return with its line feed gives one "-". As
        // this precedes trimming, a line break at the end of a name stays as "-".
        if (first == U'/' || first == U'\\' || first == U':' || first == 0 || isLineBreak(first))
            character = "-";
        characters.push_back(std::move(character));
    }
    auto firstScalar = [](const std::string& character) {
        std::size_t index = 0;
        return VarekAICore::decodeScalar(character, index);
    };
    std::size_t begin = 0, end = characters.size();
    while (begin < end && isTrimmedSpace(firstScalar(characters[begin]))) ++begin;
    while (end > begin && isTrimmedSpace(firstScalar(characters[end - 1]))) --end;
    while (begin < end && characters[begin] == ".") ++begin;
    std::string out;
    // Reached for an empty name and for one of only spaces or dots: "..." gives "Layout.toml".
    if (begin == end) {
        out = fallbackFileName;
    } else {
        // The cut counts whole clusters, so an accent is never parted from its letter. The
        // extension comes on top: 100 letters give 80 letters and ".toml".
        end = std::min(end, begin + maximumFileNameCharacters);
        for (std::size_t i = begin; i < end; ++i) out += characters[i];
    }
    return out + ".toml";
}

}  // namespace OmbryLibrary
