#include "base/CoreError.h"

#include <cstddef>

namespace zaririrovi {

namespace {

// The published name of an error: its enumerator with the first letter in upper case
// ("outOfMemory" is "OutOfMemory"), as the logs and the specification write it.
template <std::size_t N>
struct PublishedName {
    char text[N];
    constexpr explicit PublishedName(const char (&name)[N]) noexcept : text{} {
        for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
        if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    constexpr std::string_view view() const noexcept { return {text, N - 1}; }
};

}  // namespace

std::string_view errorName(CoreError error) noexcept {
    // A switch over every listed code: a code used twice in the table does not compile.
    switch (error) {
#define ZARIRIROVI_NAME_CASE(name, code)                  \
    case CoreError::name: {                               \
        static constexpr PublishedName published(#name);  \
        return published.view();                          \
    }
        ZARIRIROVI_CORE_ERRORS(ZARIRIROVI_NAME_CASE)
#undef ZARIRIROVI_NAME_CASE
    }
    return "Unknown";
}

}  // namespace zaririrovi
