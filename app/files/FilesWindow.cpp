// The Files panel's tool window and its saved frame.
#include "app/files/FilesWindow.h"

#include <QCloseEvent>
#include <sstream>

#include "platform/defaults/UserDefaults.h"

namespace Ombry {

// Saves the window's frame as text in the defaults. Move and resize events restart a single-shot
// timer, so a drag ends in one write, while closing writes at once. savedFrame parses the same
// text back and returns it without moving the window.
FilesWindow::FilesWindow(std::shared_ptr<OmbryDefaults::UserDefaults> defaults,
                         QString autosaveName)
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      defaults_(std::move(defaults)),
      autosaveName_(std::move(autosaveName)) {
    setObjectName("filesWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(frameSaveDelayMilliseconds);
    connect(&saveTimer_, &QTimer::timeout, this, &FilesWindow::saveFrame);
}

std::string FilesWindow::frameKey() const {
    return "windowFrame." + autosaveName_.toStdString();
}

std::optional<QRect> FilesWindow::savedFrame() const {
    if (!defaults_) return std::nullopt;
    const auto text = defaults_->string(frameKey());
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    int x = 0, y = 0, width = 0, height = 0;
    // All four numbers must parse and the size must be positive: "10 20 0 300" gives no frame,
    // while a negative x or y is accepted.
    if (!(in >> x >> y >> width >> height) || width <= 0 || height <= 0) return std::nullopt;
    return QRect(x, y, width, height);
}

void FilesWindow::saveFrame() {
    if (!defaults_) return;
    // pos() includes the title bar and borders while size() leaves them out, so the pair fits
    // move() and resize(), not setGeometry().
    const QRect frame(pos(), size());
    const std::string text = std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                             std::to_string(frame.width()) + " " + std::to_string(frame.height());
    defaults_->set(frameKey(), text);
}

void FilesWindow::closeEvent(QCloseEvent* event) {
    // The frame is written just below, so a pending delayed save is dropped.
    saveTimer_.stop();
    saveFrame();
    QWidget::closeEvent(event);
    if (event->isAccepted() && onClose) onClose();
}

void FilesWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves made before the window is shown, such as its first placement, don't schedule a save.
    if (isVisible()) saveTimer_.start();
}

void FilesWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) saveTimer_.start();
}

}  // namespace Ombry
