// The rules every command that enters from outside must pass before it is shown to the user:
// one line, no control or bidirectional formatting characters, no detected secret, not too
// long, not blank. The command is never changed, only accepted or refused.
//
// The hand-off URL "ombry://run?command=<percent-encoded command>" (scheme "ombry-dev" for a
// development build) carries one such command. It is split by the generic URL syntax itself,
// never by a URL class that would normalise it: the scheme is compared in lower case, the host
// must be exactly "run", and no user, password, port or fragment may be present.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class CommandHandoffFailureCase { invalid, controls, tooLong, secret };

struct CommandHandoff {
    static constexpr std::size_t maximumCommandBytes = 4096;
    static constexpr std::size_t maximumURLBytes = 16384;

    // The URL scheme a build answers to.
    enum class Route { production, development };
    static std::string_view rawValue(Route route);
    // The route of a scheme text exactly as written; none for any other text.
    static std::optional<Route> routeFromRawValue(std::string_view raw);
    // The route of a build's identifier: "com.vareklab.ombry" and "com.vareklab.ombry.dev".
    static std::optional<Route> routeForBundleIdentifier(std::string_view identifier);
    // The invalid-URL sentence naming the route's own scheme.
    static std::string expectedFormText(Route route);

    // The validated command, exactly as received.
    std::string command;
    bool operator==(const CommandHandoff&) const = default;

    class Failure final : public OmbryCommon::CaseFailure<CommandHandoffFailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // The command unchanged, or throws Failure: invalid when only spaces and tabs (or nothing),
    // or not UTF-8; tooLong above maximumCommandBytes; controls at a C0 or C1 control, a line or
    // paragraph separator, a bidirectional embedding, override or isolate; secret when the
    // default secret rules match. The tests run in that order.
    static std::string validated(std::string_view command);

    // Parses a hand-off URL for the route and validates its command. Throws Failure: tooLong
    // above maximumURLBytes before any parsing; invalid when it is not the route's form (a
    // percent escape that is malformed or decodes to invalid UTF-8 included); then validated's
    // failures.
    explicit CommandHandoff(std::string_view url, Route route = Route::production);
};

}  // namespace OmbryLibrary
