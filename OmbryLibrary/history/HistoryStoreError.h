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
    // The payload is the sentence; systemError the errno of the file operation that failed
    // beneath it, 0 when none did.
    static HistoryStoreError sql(std::string message, int systemError = 0) {
        HistoryStoreError error{Case::sql, std::move(message)};
        error.systemError_ = systemError;
        return error;
    }
    static HistoryStoreError unsupportedVersion(std::int32_t version) {
        return {Case::unsupportedVersion, version};
    }
    static HistoryStoreError encryptionRequired() {
        return {Case::encryptionRequired, std::monostate{}};
    }

    const char* what() const noexcept override;
    // The SQLite message of open and sql; empty otherwise.
    const std::string& message() const;
    // The errno of the failed file operation under an sql failure ("database or disk is full"
    // is ENOSPC), 0 when there was none; not part of equality.
    int systemError() const { return systemError_; }

  private:
    HistoryStoreError(Case failureCase, Payload payload)
        : CaseFailure(failureCase, std::move(payload)) {}
    int systemError_ = 0;
};

}  // namespace OmbryLibrary
