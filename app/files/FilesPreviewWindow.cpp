// The preview window: images, texts and the fallback to the default application.
#include "app/files/FilesPreviewWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ai-core/base/UnicodeText.h"

namespace Ombry {
namespace {

// Text when it is valid UTF-8 without NUL bytes and small enough to show.
std::optional<QString> readText(const QString& path) {
    QFile file(path);
    // The size is checked first, so a file over the limit is refused without being opened.
    if (file.size() > FilesPreviewWindow::textLimit || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte more than the limit catches a file that grew after the size check:
    // 1,048,577 bytes come back and the next test refuses it, where a read of exactly the limit
    // would show it cut off.
    const QByteArray bytes = file.read(FilesPreviewWindow::textLimit + 1);
    if (bytes.size() > FilesPreviewWindow::textLimit || bytes.contains('\0') ||
        !VarekAICore::isValidUTF8(std::string_view(bytes.constData(), bytes.size())))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

}  // namespace

FilesPreviewWindow::FilesPreviewWindow(std::function<void(const std::string& path)> openFile,
                                       QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      openFile_(std::move(openFile)) {
    setObjectName("filesPreview");
    resize(initialWidth, initialHeight);
    stack_ = new QStackedWidget(this);
    picture_ = new QLabel(stack_);
    picture_->setAlignment(Qt::AlignCenter);
    // A label's minimum size follows its pixmap; without this the window could not be made smaller
    // than the picture it shows.
    picture_->setMinimumSize(1, 1);
    text_ = new QPlainTextEdit(stack_);
    text_->setReadOnly(true);
    // Without focus the text leaves the arrow keys and Space to the window's keyPressEvent instead
    // of using them itself.
    text_->setFocusPolicy(Qt::NoFocus);
    other_ = new QWidget(stack_);
    otherName_ = new QLabel(other_);
    otherName_->setAlignment(Qt::AlignCenter);
    otherName_->setTextFormat(Qt::PlainText);
    auto* open = new QPushButton(tr("Open with Default Application"), other_);
    open->setObjectName("openWithDefault");
    // The item is looked up at the click, so one button serves whichever item is current. The
    // range check covers an empty list, for which showItem returns without setting current_.
    connect(open, &QPushButton::clicked, this, [this] {
        if (current_ < items_.size() && openFile_) openFile_(items_[current_]);
    });
    auto* otherLayout = new QVBoxLayout(other_);
    otherLayout->addStretch(1);
    otherLayout->addWidget(otherName_);
    otherLayout->addWidget(open, 0, Qt::AlignCenter);
    otherLayout->addStretch(1);
    stack_->addWidget(picture_);
    stack_->addWidget(text_);
    stack_->addWidget(other_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
}

void FilesPreviewWindow::setItems(std::vector<std::string> paths) {
    items_ = std::move(paths);
    showItem(0);
}

// Tries the item as an image, then as text, and falls back to the name page. An index past the end
// changes nothing.
void FilesPreviewWindow::showItem(std::size_t index) {
    if (index >= items_.size()) return;
    current_ = index;
    const QString path = QString::fromStdString(items_[index]);
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(items_.size() > 1
                       ? QStringLiteral("%1 (%2/%3)").arg(name).arg(index + 1).arg(items_.size())
                       : name);
    QImageReader reader(path);
    QImage image;
    // canRead() does not decode the whole picture, so a damaged image can pass it and still fail
    // in read(); it then goes on to the text test.
    if (reader.canRead() && reader.read(&image)) {
        // Kept at full size for later resizes. Both image_ and shown_ must be set before
        // showImage(), which returns early otherwise.
        image_ = std::move(image);
        shown_ = Shown::image;
        stack_->setCurrentWidget(picture_);
        showImage();
        return;
    }
    if (const auto text = readText(path)) {
        text_->setPlainText(*text);
        shown_ = Shown::text;
        stack_->setCurrentWidget(text_);
        return;
    }
    otherName_->setText(name);
    shown_ = Shown::other;
    stack_->setCurrentWidget(other_);
}

// Scales from the full-size image each time, so repeated resizing does not blur it further. In a
// 640x480 window a 1280x720 image becomes 640x360, while a 100x100 one keeps its size.
void FilesPreviewWindow::showImage() {
    if (!image_ || shown_ != Shown::image) return;
    // The picture fills the window; its label may not be laid out yet.
    const QSize room = size();
    QImage scaled = *image_;
    if (scaled.width() > room.width() || scaled.height() > room.height())
        scaled = scaled.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture_->setPixmap(QPixmap::fromImage(scaled));
}

void FilesPreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showImage();
}

void FilesPreviewWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            // current_ is unsigned, so the test keeps the subtraction from wrapping round at the
            // first item.
            if (current_ > 0) showItem(current_ - 1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            // Needs no test of its own: past the last item showItem returns at once, and the key
            // does nothing.
            showItem(current_ + 1);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace Ombry
