// The draft bindings of the SSH hosts view: optional texts, comma lists and environment kinds.
#include "app/remote/SSHHostsView.h"

namespace Ombry {

namespace {

using OmbryLibrary::HostEnvironment;
using Kind = HostEnvironment::Kind;

// Writing "custom" always sets this label and colour, replacing those of an environment that was
// custom before.
constexpr const char* customLabel = "Custom";
constexpr const char* customColour = "AF52DE";

// Returns a copy, so the result does not depend on the viewed text. A text of blanks alone becomes
// empty.
std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

// Both functions keep a reference to the model, which must outlive the binding. They look up the
// draft at each call, so one binding keeps working when the draft changes to another host.
SSHHostsView::Binding<std::string> SSHHostsView::optionalTextBinding(
    SSHHostsModel& model, std::optional<std::string> HostProfile::*field) {
    return {[&model, field] {
                return model.draft() ? ((*model.draft()).*field).value_or(std::string())
                                     : std::string();
            },
            [&model, field](const std::string& text) {
                model.editDraft([&](HostProfile& profile) {
                    profile.*field = text.empty() ? std::nullopt : std::optional(text);
                });
            }};
}

// Writing "a, ,b," stores "a" and "b", which read back as "a, b". An item that itself holds a
// comma would return as two once written back.
SSHHostsView::Binding<std::string> SSHHostsView::commaListBinding(
    SSHHostsModel& model, std::vector<std::string> HostProfile::*field) {
    return {[&model, field] {
                std::string text;
                if (!model.draft()) return text;
                for (const auto& item : (*model.draft()).*field) {
                    if (!text.empty()) text += ", ";
                    text += item;
                }
                return text;
            },
            [&model, field](const std::string& text) {
                std::vector<std::string> items;
                std::size_t start = 0;
                // The last piece ends at the text's size, so the loop stops when `start` is one
                // past it: for "a,b" of size 3, `start` goes 0, 2, 4. A start equal to the size is
                // still valid and gives an empty piece, which is dropped.
                while (start <= text.size()) {
                    const auto comma = text.find(',', start);
                    const auto end = comma == std::string::npos ? text.size() : comma;
                    if (auto piece = trimmed(std::string_view(text).substr(start, end - start));
                        !piece.empty())
                        items.push_back(std::move(piece));
                    start = end + 1;
                }
                // The whole list is replaced, so a text without items empties it.
                model.editDraft([&](HostProfile& profile) { profile.*field = items; });
            }};
}

SSHHostsView::Binding<std::string> SSHHostsView::environmentKindBinding(SSHHostsModel& model) {
    return {[&model]() -> std::string {
                if (!model.draft()) return "none";
                switch (model.draft()->environment.kind()) {
                    case Kind::none:
                        return "none";
                    case Kind::development:
                        return "development";
                    case Kind::staging:
                        return "staging";
                    case Kind::production:
                        return "production";
                    case Kind::custom:
                        return "custom";
                }
                // Reached only if the kind is none of the listed values.
                return "none";
            },
            [&model](const std::string& kind) {
                // Any text not matched below, "none" included, clears the environment.
                HostEnvironment environment = HostEnvironment::none();
                if (kind == "development")
                    environment = HostEnvironment::development();
                else if (kind == "staging")
                    environment = HostEnvironment::staging();
                else if (kind == "production")
                    environment = HostEnvironment::production();
                else if (kind == "custom")
                    environment = HostEnvironment::custom(customLabel, customColour);
                model.editDraft([&](HostProfile& profile) { profile.environment = environment; });
            }};
}

}  // namespace Ombry
