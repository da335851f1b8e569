// App lock settings: validity, the fail-closed value and the JSON form.
#include "VarekSecurity/applock/AppLockSettings.h"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

namespace VarekSecurity {
namespace {

// Negative zero hashes as zero, since the two compare equal.
std::size_t hashOf(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

bool AppLockSettings::isValid() const {
    const bool graceValid = std::isfinite(gracePeriodSeconds) && gracePeriodSeconds >= 0 &&
                            gracePeriodSeconds <= maxSeconds;
    const bool idleValid = !idleTimeoutSeconds ||
                           (std::isfinite(*idleTimeoutSeconds) && *idleTimeoutSeconds > 0 &&
                            *idleTimeoutSeconds <= maxSeconds);
    return graceValid && idleValid;
}

AppLockSettings AppLockSettings::lockedDown() {
    return {true, 0, std::nullopt, false, AuthPolicy::deviceOwner};
}

nlohmann::json AppLockSettings::toJson() const {
    nlohmann::json json{{"enabled", enabled},
                        {"gracePeriodSeconds", gracePeriodSeconds},
                        {"obscureWhenInactive", obscureWhenInactive},
                        {"policy", std::string(rawValue(policy))}};
    if (idleTimeoutSeconds) json["idleTimeoutSeconds"] = *idleTimeoutSeconds;
    return json;
}

std::vector<std::uint8_t> AppLockSettings::encoded() const {
    const auto text = toJson().dump();
    return {text.begin(), text.end()};
}

AppLockSettings AppLockSettings::fromJson(const nlohmann::json& json) {
    AppLockSettings settings;
    const auto& enabled = json.at("enabled");
    const auto& grace = json.at("gracePeriodSeconds");
    const auto& obscure = json.at("obscureWhenInactive");
    const auto& policy = json.at("policy");
    if (!enabled.is_boolean() || !grace.is_number() || !obscure.is_boolean() ||
        !policy.is_string()) {
        throw nlohmann::json::type_error::create(302, "an app lock setting has the wrong type",
                                                 &json);
    }
    const auto parsedPolicy = authPolicy(policy.get<std::string>());
    if (!parsedPolicy) {
        throw nlohmann::json::other_error::create(501, "unknown app lock policy", &json);
    }
    settings.enabled = enabled.get<bool>();
    settings.gracePeriodSeconds = grace.get<double>();
    settings.obscureWhenInactive = obscure.get<bool>();
    settings.policy = *parsedPolicy;
    if (const auto idle = json.find("idleTimeoutSeconds"); idle != json.end() && !idle->is_null()) {
        if (!idle->is_number()) {
            throw nlohmann::json::type_error::create(302, "the idle timeout is not a number",
                                                     &json);
        }
        settings.idleTimeoutSeconds = idle->get<double>();
    }
    return settings;
}

AppLockSettings AppLockSettings::decoded(const std::vector<std::uint8_t>& bytes) {
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end());
    if (!json.is_object()) {
        throw nlohmann::json::type_error::create(302, "app lock settings are not an object", &json);
    }
    return fromJson(json);
}

std::size_t AppLockSettings::hash() const {
    std::size_t seed = std::hash<bool>{}(enabled);
    combine(seed, hashOf(gracePeriodSeconds));
    combine(seed, idleTimeoutSeconds ? hashOf(*idleTimeoutSeconds) + 1 : 0);
    combine(seed, std::hash<bool>{}(obscureWhenInactive));
    combine(seed, static_cast<std::size_t>(policy));
    return seed;
}

}  // namespace VarekSecurity
