// The history database's failures, each with the sentence shown to the user. Two errors are
// equal when case and payload are equal.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class HistoryStoreErrorCase : std::uint8_t {
    open,
    sql,
    unsupportedVersion,
    encryptionRequired
};

class HistoryStoreError final
    : public OmbryCommon::CaseFailure<HistoryStoreErrorCase,
                                    std::variant<std::monostate, std::string, std::int32_t>> {
  public:
    // SQLite's message; the user reads the fixed sentence.
    static HistoryStoreError open(std::string message) { return {Case::open, std::move(message)}; }
    // The payload is the sentence.
    static HistoryStoreError sql(std::string message) { return {Case::sql, std::move(message)}; }
    static HistoryStoreError unsupportedVersion(std::int32_t version) {
        return {Case::unsupportedVersion, version};
    }
    static HistoryStoreError encryptionRequired() {
        return {Case::encryptionRequired, std::monostate{}};
    }

    const char* what() const noexcept override;
    // The SQLite message of open and sql; empty otherwise.
    const std::string& message() const;

  private:
    HistoryStoreError(Case failureCase, Payload payload)
        : CaseFailure(failureCase, std::move(payload)) {}
};

}  // namespace OmbryLibrary
