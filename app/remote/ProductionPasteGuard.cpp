/*
 * Decides whether text may be pasted into a pane, asking the user when the pane's host is
 * production and the text breaks lines. confirmProductionPaste returns early when either test
 * fails; otherwise it builds an alert from the counted lines, the badge and the host name, and
 * hands it to the presenter. The button that comes back is compared with Paste. No state is kept
 * between pastes.
 */
#include "app/remote/ProductionPasteGuard.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/menu/MenuModel.h"
#include "app/remote/PaneHostTint.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneControls.h"

namespace Ombry {

namespace {

// Bytes of a line break starting at `at`, 0 when none starts there. A CR LF pair is one break.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (byte >= 0x0A && byte <= 0x0C) return 1;
    // The longer breaks are matched as whole UTF-8 sequences. Their lead bytes cannot occur inside
    // another character, so a byte-by-byte walk finds no false match.
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("\xC2\x85")) return 2;                                          // U+0085
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;  // U+2028/9
    return 0;
}

QString remoteText(const char* english) {
    return localizedTitle("Remote", english);
}

}  // namespace

bool ProductionPasteGuard::breaksLines(std::string_view text) {
    return text.find_first_of("\n\r") != std::string_view::npos;
}

// For "ls\r\n\npwd" the CR LF ends a piece of 2 bytes (count 1), the next LF ends an empty piece,
// and "pwd" is added after the loop: 2. A piece of spaces counts too, because only its length
// matters.
std::size_t ProductionPasteGuard::nonEmptyLineCount(std::string_view text) {
    std::size_t count = 0;
    std::size_t pieceLength = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = lineBreakLength(text, at)) {
            if (pieceLength > 0) ++count;
            pieceLength = 0;
            at += length;
        } else {
            ++pieceLength;
            ++at;
        }
    }
    return count + (pieceLength > 0 ? 1 : 0);
}

QString ProductionPasteGuard::question(std::size_t count, const std::string& badge,
                                       const std::string& host) {
    // The badge and host go in with one two-argument call, so a percent sign followed by a digit
    // in either is not taken for a placeholder.
    return QStringLiteral("Paste %1 lines into %2 host %3?")
        .arg(count)
        .arg(QString::fromStdString(badge), QString::fromStdString(host));
}

std::string ProductionPasteGuard::hostOf(PaneControls& pane) {
    if (const auto& target = pane.session().remote()) return target->displayName();
    if (auto* session = dynamic_cast<OmbrySession*>(&pane.session()))
        if (auto host = session->remoteContext()->currentHost()) return *host;
    return {};
}

// The button belongs to the alert, so the answer is valid only while the caller's alert exists.
QAbstractButton* ProductionPasteGuard::presentModally(QMessageBox& alert) {
    alert.exec();
    return alert.clickedButton();
}

bool confirmProductionPaste(PaneControls& pane, const std::string& text,
                            const ProductionPasteGuard::Presenter& present) {
    const OmbryLibrary::HostEnvironment environment = hostEnvironment(pane);
    if (!environment.isProduction()) return true;
    if (!ProductionPasteGuard::breaksLines(text)) return true;

    QMessageBox alert(pane.widget().window());
    alert.setIcon(QMessageBox::Warning);
    alert.setWindowModality(Qt::WindowModal);
    // Plain text keeps a host name reported by the pane's output from being rendered as markup.
    alert.setTextFormat(Qt::PlainText);
    alert.setText(ProductionPasteGuard::question(ProductionPasteGuard::nonEmptyLineCount(text),
                                                 environment.badge().value_or(std::string()),
                                                 ProductionPasteGuard::hostOf(pane)));
    alert.setInformativeText(remoteText(ProductionPasteGuard::informativeText));
    QPushButton* cancel =
        alert.addButton(remoteText(ProductionPasteGuard::cancelTitle), QMessageBox::RejectRole);
    QPushButton* paste =
        alert.addButton(remoteText(ProductionPasteGuard::pasteTitle), QMessageBox::AcceptRole);
    // Return and Escape both land on Cancel, so pasting takes a deliberate choice.
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    // A null answer differs from Paste and so refuses the paste.
    return present(alert) == paste;
}

}  // namespace Ombry
