// Typed reading of the small user files' TOML (highlights.toml, actions.toml): any syntax error,
// value of the wrong type or table that is not one is thrown as NotValid, which each file reports
// as its own "not valid TOML". For use inside this module only (it names toml++ types).
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary::UserFileTOML {

struct NotValid {};

toml::table parse(std::string_view text);
std::optional<std::int64_t> integer(const toml::table& table, std::string_view key);
std::optional<std::string> string(const toml::table& table, std::string_view key);
std::optional<bool> boolean(const toml::table& table, std::string_view key);
// An array of strings; empty when absent.
std::vector<std::string> strings(const toml::table& table, std::string_view key);
// A table; none when absent.
const toml::table* table(const toml::table& table, std::string_view key);
// An array of tables; empty when absent.
std::vector<const toml::table*> tables(const toml::table& table, std::string_view key);

}  // namespace OmbryLibrary::UserFileTOML
