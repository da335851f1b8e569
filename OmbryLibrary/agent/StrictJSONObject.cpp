// Reading through the parser's event interface, so a duplicate member or a value of another
// type stops the parse at once instead of being folded into a document.
#include "OmbryLibrary/agent/StrictJSONObject.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// Collects the members for read(). The parser calls one method per event, and a false return ends
// the parse and makes sax_parse() return false. Each name waits in pendingKey_ until its string
// arrives.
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
        // Moving the string out does not empty the optional, so it has to be reset to show that no
        // name is waiting.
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

// Builds any one value, refusing a member named twice and nesting beyond the bound.
class DocumentReader final : public nlohmann::json_sax<Json> {
  public:
    std::optional<Json> root;

    bool null() override { return place(Json(nullptr)); }
    bool boolean(bool value) override { return place(Json(value)); }
    bool number_integer(number_integer_t value) override { return place(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return place(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return place(Json(value)); }
    bool string(string_t& value) override { return place(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        // The parser reports names only inside an object, so the innermost open container is one
        // here.
        Json& object = *open_.back();
        if (object.contains(name)) return false;  // a member named twice has no one meaning
        pendingKey_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Stores a value where the parse stands; returns where it went.
    Json* store(Json value) {
        // With nothing open, the value is the document itself. It stays inside the optional, so
        // its address holds for as long as the parse runs.
        if (open_.empty()) {
            root = std::move(value);
            return &*root;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            // A later push_back may move the elements of this array, but by then any container
            // among them has been closed and its pointer popped, so no pointer in open_ is left
            // dangling.
            return &container.back();
        }
        // Indexing creates the member as null, and the next line fills it. The name is used up
        // afterwards, so the next member must bring its own.
        Json& slot = container[*pendingKey_];
        slot = std::move(value);
        pendingKey_.reset();
        return &slot;
    }
    bool place(Json value) {
        store(std::move(value));
        return true;
    }
    bool open(Json container) {
        // Checked before the container is stored: 128 levels may be open at once, and the 129th
        // ends the parse.
        if (open_.size() >= StrictJSONObject::maximumDepth) return false;
        open_.push_back(store(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    // The chain of open containers from the outermost to the innermost. The pointers lead into
    // root and do not own anything.
    std::vector<Json*> open_;
    std::optional<std::string> pendingKey_;
};

// Visits each element of arrays and objects by recursion. Integers pass, since only floating-point
// numbers can be infinite or NaN.
bool allNumbersFinite(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured())
        for (const Json& element : value)
            if (!allNumbersFinite(element)) return false;
    return true;
}

}  // namespace

std::optional<StrictJSONObject::Members> StrictJSONObject::read(std::string_view text) {
    StringMembersReader reader;
    // The strict flag makes the parser refuse anything but white space after the value, so two
    // objects in a row are not read as the first one.
    const bool accepted = Json::sax_parse(text.begin(), text.end(), &reader,
                                          Json::input_format_t::json, /*strict=*/true);
    if (!accepted || !reader.complete()) return std::nullopt;
    return std::move(reader.members);
}

std::optional<std::string> StrictJSONObject::write(const Members& members) {
    Json object = Json::object();
    // Json::object() makes an empty member map write {}; a default-constructed Json would write
    // null.
    for (const auto& [name, value] : members) object[name] = value;
    try {
        return object.dump();
    } catch (const Json::type_error&) {
        return std::nullopt;  // invalid UTF-8
    }
}

std::optional<nlohmann::json> StrictJSONObject::readDocument(std::string_view text) {
    DocumentReader reader;
    const bool accepted = Json::sax_parse(text.begin(), text.end(), &reader,
                                          Json::input_format_t::json, /*strict=*/true);
    if (!accepted || !reader.root) return std::nullopt;
    // The reader is local, so its document is moved out instead of being copied.
    return std::move(reader.root);
}

std::optional<std::string> StrictJSONObject::writeCompact(const nlohmann::json& value,
                                                          SlashEscape slash) {
    // Has to come before dump(), which writes infinities and NaN as null without an error and so
    // would change the value unnoticed.
    if (!allNumbersFinite(value)) return std::nullopt;
    std::string text;
    try {
        text = value.dump();
    } catch (const Json::type_error&) {
        return std::nullopt;  // invalid UTF-8
    }
    if (slash == SlashEscape::keep) return text;
    // Outside strings compact JSON holds no "/", so every one met is inside a string.
    std::string escaped;
    // Holds the text without the added backslashes; each slash makes the result one byte longer.
    // The string a/b becomes a\/b, which a JSON parser reads back as a/b.
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace OmbryLibrary
