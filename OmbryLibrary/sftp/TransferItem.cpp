// The transfer item's derived values and the path-string rules of its names.
#include "OmbryLibrary/sftp/TransferItem.h"

#include <array>

#include "common/RawValueLookup.h"

namespace OmbryLibrary {

bool TransferItem::State::isFinished() const {
    return kind == Kind::done || kind == Kind::cancelled || kind == Kind::failed;
}

TransferItem::TransferItem(VarekAICore::UUID id, Direction direction, std::string remotePath,
                           std::string localURL, std::string host,
                           std::optional<std::uint64_t> size, bool verify)
    : id(id),
      direction(direction),
      remotePath(std::move(remotePath)),
      localURL(std::move(localURL)),
      host(std::move(host)),
      size(size),
      verify(verify) {}

std::optional<double> TransferItem::progress() const {
    if (!size || *size == 0) return std::nullopt;
    return static_cast<double>(transferred) / static_cast<double>(*size);
}

std::string TransferItem::displayName() const {
    if (finalName) return *finalName;
    return lastPathComponent(direction == Direction::upload ? remotePath : localURL);
}

std::string_view rawValue(TransferItem::Direction direction) {
    return direction == TransferItem::Direction::download ? "download" : "upload";
}

std::optional<TransferItem::Direction> transferDirection(std::string_view rawValue) {
    static constexpr std::array directions = {TransferItem::Direction::download,
                                              TransferItem::Direction::upload};
    return OmbryCommon::caseWithRawValue(
        directions, rawValue, [](auto direction) { return OmbryLibrary::rawValue(direction); });
}

namespace {

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(withoutTrailingSlashes(path.substr(0, slash)));
}

}  // namespace OmbryLibrary
