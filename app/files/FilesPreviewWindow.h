// The in-app preview of the Files panel's items: an image, a text shown read-only up to
// textLimit bytes, or the name with "Open with Default Application" for anything else. Space
// closes it; the arrow keys move through the items. Main thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace Ombry {

class FilesPreviewWindow final : public QWidget {
    Q_OBJECT
  public:
    // Texts larger than this are offered to their application instead.
    static constexpr qint64 textLimit = 1024 * 1024;
    static constexpr int initialWidth = 640;
    static constexpr int initialHeight = 480;

    enum class Shown { image, text, other };

    // "Open with Default Application" opens the item with openFile.
    explicit FilesPreviewWindow(std::function<void(const std::string& path)> openFile,
                                QWidget* parent = nullptr);

    // Shows the first of the items (local file paths).
    void setItems(std::vector<std::string> paths);
    const std::vector<std::string>& items() const { return items_; }
    std::size_t current() const { return current_; }
    Shown shown() const { return shown_; }
    void showItem(std::size_t index);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showImage();

    std::function<void(const std::string& path)> openFile_;
    std::vector<std::string> items_;
    std::size_t current_ = 0;
    Shown shown_ = Shown::other;
    std::optional<QImage> image_;
    QStackedWidget* stack_;
    QLabel* picture_;
    QPlainTextEdit* text_;
    QWidget* other_;
    QLabel* otherName_;
};

}  // namespace Ombry
