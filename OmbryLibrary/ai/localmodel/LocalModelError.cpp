/*
 * Composes the sentence for each failure once, when the error is built, so that reading it later
 * only returns stored text. The constructor is private, and the factories pair each case with the
 * payload type its branch reads: a string for file names, an integer for a status or byte count,
 * monostate for the rest. A new case needs an enum value, a factory and a branch that agree on
 * that type, because std::get throws on a mismatch. Byte counts are worded by fileSizeText.
 */
#include "OmbryLibrary/ai/localmodel/LocalModelError.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace OmbryLibrary {

std::string fileSizeText(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    // Counts from -999 to 999 stay in bytes; 0 and 1 have been answered above.
    if (bytes < 1000 && bytes > -1000) return fmt::format("{} bytes", bytes);
    struct Unit {
        const char* name;
        int decimals;
    };
    // The largest 64-bit count is about 9.22 EB, so the table cannot run out.
    static constexpr std::array<Unit, 6> units{
        {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // Move up a unit when the rounded value would read 1,000 or more.
    while (unit + 1 < units.size() &&
           std::abs(std::round(value * std::pow(10, units[unit].decimals)) /
                    std::pow(10, units[unit].decimals)) >= 1000.0) {
        // 999,500 bytes are 999.5 KB, which would round to "1000 KB"; dividing once more gives
        // 0.9995, printed with one decimal as 1.0 and shown as "1 MB".
        value /= 1000.0;
        ++unit;
    }
    // KB texts have no decimal point, which is why the point is looked for before zeros are cut:
    // "100" must not become "1".
    auto text = fmt::format("{:.{}f}", value, units[unit].decimals);
    // Trailing zeros of the fraction are dropped ("1 GB", "1.5 GB").
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text + " " + units[unit].name;
}

LocalModelError::LocalModelError(Case failureCase, Payload payload)
    : CaseFailure(failureCase, std::move(payload)) {
    // The parameter was moved into the base, so its value is read back from there.
    const auto& value = this->payload();
    // There is no default branch: a case without a branch of its own would leave the message
    // empty.
    switch (failureCase) {
        case LocalModelErrorCase::integrity:
            message_ = "The downloaded file " + std::get<std::string>(value) +
                       " does not match its published checksum. It was deleted.";
            break;
        case LocalModelErrorCase::size:
            message_ = "The downloaded file " + std::get<std::string>(value) +
                       " has an unexpected size. It was deleted.";
            break;
        case LocalModelErrorCase::http:
            message_ = fmt::format("The model server answered {}. Nothing was installed.",
                                   std::get<std::int64_t>(value));
            break;
        // The figure is the whole space required, not the amount that is missing.
        case LocalModelErrorCase::insufficientSpace:
            message_ = "Not enough free disk space (" +
                       fileSizeText(std::get<std::int64_t>(value)) + " needed).";
            break;
        case LocalModelErrorCase::unsafeDirectory:
            message_ =
                "The models folder is not a private folder owned by you. Nothing was installed.";
            break;
        case LocalModelErrorCase::notInstalled:
            message_ = "The local model is not installed.";
            break;
        case LocalModelErrorCase::unpinned:
            message_ =
                "The local model's size and checksum are not known, so it is not downloaded. "
                "Choose a model file of your own instead.";
            break;
        case LocalModelErrorCase::busy:
            message_ =
                "Another Ombry is downloading the model now. Try again when it has finished.";
            break;
        case LocalModelErrorCase::diskFull:
            message_ = "The disk is full. The download was stopped and nothing was installed.";
            break;
    }
}

LocalModelError LocalModelError::integrity(std::string fileName) {
    return {Case::integrity, std::move(fileName)};
}
LocalModelError LocalModelError::size(std::string fileName) {
    return {Case::size, std::move(fileName)};
}
LocalModelError LocalModelError::http(std::int64_t status) {
    return {Case::http, status};
}
LocalModelError LocalModelError::insufficientSpace(std::int64_t bytesNeeded) {
    return {Case::insufficientSpace, bytesNeeded};
}
LocalModelError LocalModelError::unsafeDirectory() {
    return {Case::unsafeDirectory, std::monostate{}};
}
LocalModelError LocalModelError::notInstalled() {
    return {Case::notInstalled, std::monostate{}};
}
LocalModelError LocalModelError::unpinned() {
    return {Case::unpinned, std::monostate{}};
}
LocalModelError LocalModelError::busy() {
    return {Case::busy, std::monostate{}};
}
LocalModelError LocalModelError::diskFull() {
    return {Case::diskFull, std::monostate{}};
}

}  // namespace OmbryLibrary
