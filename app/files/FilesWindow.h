// The Files panel's window: a tool window titled "Files" that shows without taking the focus,
// saves its frame under its autosave name whenever it is moved or resized, and reports when it
// closes. Main thread only.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry {

class FilesWindow final : public QWidget {
    Q_OBJECT
  public:
    // A frame change is saved once it has rested this long.
    static constexpr int frameSaveDelayMilliseconds = 300;

    FilesWindow(std::shared_ptr<OmbryDefaults::UserDefaults> defaults, QString autosaveName);

    // The frame saved under the autosave name ("x y width height"), if any.
    std::optional<QRect> savedFrame() const;
    void saveFrame();

    std::function<void()> onClose;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::string frameKey() const;

    std::shared_ptr<OmbryDefaults::UserDefaults> defaults_;
    QString autosaveName_;
    QTimer saveTimer_;
};

}  // namespace Ombry
