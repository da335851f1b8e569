#pragma once

#include <string>
#include <string_view>

namespace TermEngine::PathText {

// The component joined to the folder with exactly one separator; the folder alone when the
// component is empty, the component alone when the folder is.
std::string appendingComponent(std::string_view folder, std::string_view component);

// Empty and "." components and trailing separators removed; ".." takes away the component before
// it (at the root it stays at the root). Purely textual: the file system is not asked.
std::string standardized(std::string_view path);

}  // namespace TermEngine::PathText
