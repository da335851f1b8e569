// The paste command of an application pane: reads the clipboard once (without blocking the
// event loop; an owner that does not answer in time is told in a toast) and pastes file paths
// shell-quoted, an image as the path of a private PNG file, or text straight when nothing about
// it needs a look and through the paste review otherwise. A long text is reviewed off the main
// thread, so the windows keep working meanwhile. The review re-checks the pane, its window, its
// focus and its shell before anything reaches the program. A second paste while a review is up
// is dropped. The pane's PasteHooks decide the production-host question and the clock of
// pasted images. Main thread only.
#pragma once

#include <QByteArray>
#include <QClipboard>
#include <string>

namespace Ombry {

class PaneView;
struct ClipboardContent;

// Toasts of the paste path.
struct PasteToasts {
    static constexpr const char* remoteFiles =
        "These files are on this computer; the remote host cannot open their paths.";
    static constexpr const char* remoteImage =
        "Images can be pasted into local panes only; the remote host cannot read files on this "
        "computer.";
    static constexpr const char* imageNotPasted = "The image could not be pasted.";
    static constexpr const char* imagePasted =
        "Pasted the image as a file path (kept for 24 hours)";
    static constexpr const char* promptUnavailable = "The original shell prompt is unavailable.";
};

// Paste and Paste Original (pasteOriginal: the review offers the text as copied first); the
// middle click passes the primary selection.
void pasteFromClipboard(PaneView& pane, bool pasteOriginal,
                        QClipboard::Mode mode = QClipboard::Clipboard);
// What the clipboard held, pasted into the pane.
void pasteContent(PaneView& pane, const ClipboardContent& content, bool pasteOriginal);
// Text from any source, straight or through the review.
void pasteText(PaneView& pane, const std::string& text, bool pasteOriginal);
// PNG bytes saved in the pasted-image folder; the file's path is pasted.
void pasteImage(PaneView& pane, const QByteArray& png);

}  // namespace Ombry
