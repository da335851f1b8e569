/*
 * Turns a keyring error into one translated sentence with its detail filled in, then lets
 * storageCauseOr choose between that and a cause found for the folder.
 */
#include "app/history/KeyringRefusalCause.h"

#include <QCoreApplication>

#include "VarekSecurity/keychain/KeychainRefusal.h"
#include "common/StorageRefusal.h"

namespace Ombry {

QString keyringRefusalCause(const std::filesystem::path& folder,
                            const VarekSecurity::KeychainError& error) {
    const auto refusal = VarekSecurity::keychainRefusal(error);
    QString words =
        QCoreApplication::translate(VarekSecurity::KeychainRefusal::table, refusal.sentence);
    // Without a detail, arg() is skipped: Qt warns when a string has no place marker.
    if (!refusal.detail.empty()) words = words.arg(QString::fromStdString(refusal.detail));
    return QString::fromStdString(OmbryCommon::storageCauseOr(folder, words.toStdString()));
}

}  // namespace Ombry
