// Reading through the parser's event interface, so a duplicate member or a value of another
// type stops the parse at once instead of being folded into a document.
#include "OmbryLibrary/agent/StrictJSONObject.h"

#include <nlohmann/json.hpp>

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

class StringMembersReader final : public nlohmann::json_sax<Json> {
  public:
    StrictJSONObject::Members members;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }

    bool start_object(std::size_t) override {
        if (opened_) return false;  // a nested object
        opened_ = true;
        return true;
    }
    bool end_object() override {
        closed_ = true;
        return true;
    }
    bool key(string_t& name) override {
        if (members.contains(name)) return false;  // a member named twice has no one meaning
        pendingKey_ = std::move(name);
        return true;
    }
    bool string(string_t& value) override {
        if (!pendingKey_) return false;  // a top-level string
        members.emplace(std::move(*pendingKey_), std::move(value));
        pendingKey_.reset();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool complete() const { return opened_ && closed_; }

  private:
    bool opened_ = false;
    bool closed_ = false;
    std::optional<std::string> pendingKey_;
};

}  // namespace

std::optional<StrictJSONObject::Members> StrictJSONObject::read(std::string_view text) {
    StringMembersReader reader;
    const bool accepted = Json::sax_parse(text.begin(), text.end(), &reader,
                                          Json::input_format_t::json, /*strict=*/true);
    if (!accepted || !reader.complete()) return std::nullopt;
    return std::move(reader.members);
}

std::optional<std::string> StrictJSONObject::write(const Members& members) {
    Json object = Json::object();
    for (const auto& [name, value] : members) object[name] = value;
    try {
        return object.dump();
    } catch (const Json::type_error&) {
        return std::nullopt;  // invalid UTF-8
    }
}

}  // namespace OmbryLibrary
