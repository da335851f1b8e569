#pragma once

#include <cstdint>
#include <optional>

#include "TermEngine/links/TerminalLink.h"

namespace TermEngine::LinkDetector {

// The URL written in a row's text that covers the column: the first match of the shared link
// pattern (http, https, ftp, file, ssh, git, sftp with "://", or "mailto:") whose trimmed
// stretch covers it. Trailing sentence punctuation is dropped, and a closing parenthesis or
// square bracket unless the candidate also opens one. The result has `isExplicit` false.
std::optional<TerminalLink> linkAt(const RowTextColumns& row, std::int64_t column,
                                   std::int64_t viewRow);

// The length of a matched URL once trailing punctuation is trimmed; 0 when nothing is left.
std::int64_t trimmedLength(std::u16string_view candidate);

}  // namespace TermEngine::LinkDetector
