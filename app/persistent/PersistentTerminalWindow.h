// The window of a persistent terminal: the daemon-backed terminal over a one-line status row.
// Closing it detaches from the session daemon (the shell keeps running) and the window goes once
// the daemon confirmed; Close Pane closes the whole window the same way. When the daemon itself
// stopped, the row says so in plain text and offers a Close button. It can stay on top of
// other windows, and pastes go through the paste review. Main thread.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "TermMux/persistent/PersistentTerminalWindowModel.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/menu/ActionResponder.h"

class QLabel;
class QPushButton;

namespace OmbryLibrary {
struct PasteReview;
}

namespace Ombry {

struct ClipboardContent;

// The terminal of a persistent window: pastes are sent only while the session takes input.
class PersistentTerminalSurface final : public TermView::TerminalSurfaceView {
    Q_OBJECT
  public:
    PersistentTerminalSurface(std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session,
                              QWidget* parent = nullptr);
    // Paste and Paste Original: reads the clipboard once, without waiting for it.
    void pasteClipboard(bool original);
    // Text handed to the view: reviewed when it needs a look, else sent without the permission
    // for text that can run commands; a refusal then beeps.
    void pasteText(const std::string& text, bool original);

  protected:
    void pasteFromPasteboard(QClipboard::Mode mode) override;
    void paste(const std::string& text, const std::function<bool()>& confirm) override;

  private:
    // Once the review is built (off the main thread for a long text).
    void showPasteReview(const OmbryLibrary::PasteReview& review, bool original);
    bool acceptsInput() const { return daemonSession_->isReady(); }
    void pasteContent(const ClipboardContent& content, bool original);
    std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> daemonSession_;
};

class PersistentTerminalWindow final : public QWidget, public ActionResponder {
    Q_OBJECT
  public:
    static constexpr QSize contentSize{820, 530};
    static constexpr QSize minimumContentSize{420, 260};

    // Throws TermView::TerminalSurfaceView::Failure when the terminal cannot be drawn.
    PersistentTerminalWindow(const QString& title,
                             std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session,
                             std::function<void()> onClose);
    ~PersistentTerminalWindow() override;

    const std::shared_ptr<TermMux::PersistentTerminalWindowModel>& model() const { return model_; }
    PersistentTerminalSurface* surface() const { return surface_; }
    QString status() const;
    // The Close button of an ended session; hidden until the daemon stopped.
    QPushButton* closeButton() const { return closeButton_; }
    static constexpr const char* closeTitle = "Close";
    bool alwaysOnTop() const;
    void toggleAlwaysOnTop();

    bool respondsTo(std::string_view action) const override;
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void setStatus(const char* english);
    // The session is gone: the status reads as a message, not a hint, and Close is offered.
    void offerClose();
    void closeNow();
    void bringToFront();

    std::shared_ptr<TermMux::PersistentTerminalWindowModel> model_;
    PersistentTerminalSurface* surface_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    bool closingNow_ = false;
};

}  // namespace Ombry
