// One port forward of a host profile: its kind (ssh's -L, -R or -D), the argument that follows
// the flag, and whether it is used. A disabled forward stays in the profile and is still
// validated; the launch plan leaves it out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct PortForward {
    enum class Kind { local, remote, dynamic };

    static constexpr std::size_t maximumSpecLength = 300;

    Kind kind = Kind::local;
    std::string spec;  // e.g. "8080:localhost:80"
    bool enabled = true;

    // "local", "remote", "dynamic".
    static std::string_view name(Kind kind);
    // "-L", "-R", "-D".
    static std::string_view flag(Kind kind);
    // The kind whose name is the text.
    static std::optional<Kind> kindNamed(std::string_view text);

    // The kind's name, ":" and the spec.
    std::string id() const;
    // The kind's flag, one space and the spec.
    std::string summary() const;

    // The spec rule: non-empty, at most 300 characters, not beginning with "-", of the spec
    // alphabet; local and remote need three or more ":"-pieces, or a "/" (a socket forward);
    // dynamic needs at most two pieces, the last a decimal port 1-65535.
    bool isValid() const;

    // True when the text holds a scalar other than an ASCII letter or digit or one of * - . / : [ ] _
    static bool containsInvalidSpecCharacter(std::string_view text);

    friend bool operator==(const PortForward&, const PortForward&) = default;
};

}  // namespace OmbryLibrary
