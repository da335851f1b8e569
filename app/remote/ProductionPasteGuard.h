// The question before a paste of several lines into a pane that stands on a production host:
// each line may run as a command there. Only the clipboard paste asks it (through the pane's
// PasteHooks::confirmProductionPaste, which the pane's builder installs with the presenter that
// shows the alert). Main thread only.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class QAbstractButton;
class QMessageBox;

namespace Ombry {

class PaneControls;

struct ProductionPasteGuard {
    static constexpr const char* informativeText = "Each line may run as a command on this host.";
    static constexpr const char* cancelTitle = "Cancel";
    static constexpr const char* pasteTitle = "Paste";

    // True when the text holds a line feed or a carriage return anywhere.
    static bool breaksLines(std::string_view text);
    // The pieces between line breaks (U+000A to U+000D, a CR LF pair as one, U+0085, U+2028,
    // U+2029) that are not empty.
    static std::size_t nonEmptyLineCount(std::string_view text);
    // "Paste <count> lines into <badge> host <host>?"
    static QString question(std::size_t count, const std::string& badge, const std::string& host);
    // The host named in the question: the pane's own target, else the host its output last
    // reported, else empty.
    static std::string hostOf(PaneControls& pane);

    // Shows the alert and answers the button chosen (null when it was closed otherwise); tests
    // pass one that answers without a person.
    using Presenter = std::function<QAbstractButton*(QMessageBox& alert)>;
    // Runs the alert modally and answers the button clicked.
    static QAbstractButton* presentModally(QMessageBox& alert);
};

// True when the paste may go ahead: not a production host, no line break, or "Paste" chosen in
// the alert shown through the presenter.
bool confirmProductionPaste(
    PaneControls& pane, const std::string& text,
    const ProductionPasteGuard::Presenter& present = ProductionPasteGuard::presentModally);
// Makes the pane's clipboard paste ask the question above through the presenter. A template over
// the pane's widget class, which is built above this folder.
template <class Pane>
void installProductionPasteGuard(
    Pane& pane, ProductionPasteGuard::Presenter present = ProductionPasteGuard::presentModally) {
    pane.pasteHooks.confirmProductionPaste = [present = std::move(present)](const std::string& text,
                                                                            Pane& target) {
        return confirmProductionPaste(target, text, present);
    };
}

}  // namespace Ombry
