// Rows of a listed folder, their order, and the bounded local listing.
#include "OmbryLibrary/files/FileRow.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "OmbryLibrary/files/NameCollator.h"
#include "OmbryLibrary/sftp/POSIXFailure.h"
#include "OmbryLibrary/sftp/TransferNames.h"

namespace OmbryLibrary {

FileRow FileRow::local(std::string name, std::string path) {
    FileRow row{std::move(name), std::move(path), false, false, std::nullopt};
    struct stat status {};
    // A failed lstat, for instance on an entry deleted since it was read, still yields a row with
    // its name and path.
    if (::lstat(row.path.c_str(), &status) != 0) return row;
    row.isDirectory = S_ISDIR(status.st_mode);
    row.isSymlink = S_ISLNK(status.st_mode);
    // For a link this is the size of the link itself, not of its target.
    if (!row.isDirectory) row.size = static_cast<std::uint64_t>(status.st_size);
    return row;
}

// Sorts a list of indices instead of the rows, so each name is converted once and keys[i] keeps
// matching rows[i] throughout.
void sortRows(std::vector<FileRow>& rows) {
    const auto collator = nameCollator();
    std::vector<icu::UnicodeString> keys;
    keys.reserve(rows.size());
    std::vector<std::size_t> order(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        keys.push_back(icu::UnicodeString::fromUTF8(rows[index].name));
        order[index] = index;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // When the kinds differ, the first goes ahead exactly if it is the folder.
        if (rows[a].isDirectory != rows[b].isDirectory) return rows[a].isDirectory;
        // Without a collator, names fall back to byte order, where "Z" comes before "a".
        if (!collator) return rows[a].name < rows[b].name;
        UErrorCode status = U_ZERO_ERROR;
        return collator->compare(keys[a], keys[b], status) == UCOL_LESS;
    });
    std::vector<FileRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in order, so no row is moved from twice.
    for (const auto index : order) sorted.push_back(std::move(rows[index]));
    rows = std::move(sorted);
}

std::vector<FileRow> listLocalDirectory(const std::string& folder) {
    // The deleter closes the folder on normal return and on a throw.
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) throwPOSIXError(errno);
    std::vector<FileRow> rows;
    while (rows.size() < FileRow::localListingBound) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0) throwPOSIXError(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        rows.push_back(
            FileRow::local(entry->d_name, TransferNames::joinPath(folder, entry->d_name)));
    }
    sortRows(rows);
    return rows;
}

}  // namespace OmbryLibrary
