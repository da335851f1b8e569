// A pane's screenshot exports: the styled image to the clipboard or a PNG file, and the captured
// text as plain text, Markdown or HTML to the clipboard. A capture runs after the request on the
// pane's render path (the GUI thread's queue, where the pane's frames are drawn) and delivers
// later on the same queue. The screenshot revision is compared before and after capturing and
// again on delivery, with the session's privacy stamp: a result whose state changed, or whose
// pane turned private meanwhile, is dropped silently.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "TermMux/workspace/SessionPrivacyState.h"
#include "app/screenshot/ScreenshotStyle.h"

namespace Ombry {

class PaneControls;

class ScreenshotExports final {
  public:
    static constexpr std::int64_t textRowLimit = 100'000;
    // "Ombry yyyy-MM-dd HH.mm.ss.png".
    static QString suggestedFileName();

    // A save panel: the chosen path, or none when cancelled.
    using SavePanel = std::function<std::optional<QString>(QWidget* parent, const QString& folder,
                                                           const QString& name)>;
    ScreenshotExports(PaneControls& pane, std::function<void()> showReviewCover);

    // Asks where Save Image writes; the file dialog by default.
    void setSavePanel(SavePanel panel) { savePanel_ = std::move(panel); }

    // Runs after each capture, before its result is delivered (tests change the pane here);
    // empty by default.
    void setAfterCapture(std::function<void()> hook) { afterCapture_ = std::move(hook); }

    // The pane's current frame as an image of the given pixel size (the drag thumbnail), on the
    // render path; a null image when either side is below 1 or nothing is drawn.
    void paneImage(int width, int height, std::function<void(const QImage&)> completion);

    void copyImage();
    void saveImage();
    void copyText(ScreenshotTextFormat format);

  private:
    struct Request {
        std::uint64_t revision = 0;
        TermMux::SessionPrivacyStamp stamp;
    };
    using ImageContinuation = std::function<void(const QByteArray&, const Request&)>;

    // The request of an export starting now: none (after the private-session toast, the review
    // cover or a beep) when it is refused.
    std::optional<Request> admit();
    // The file dialog asking where to save a PNG.
    static std::optional<QString> fileDialog(QWidget* parent, const QString& folder,
                                             const QString& name);
    void requestImage(ImageContinuation then);
    // The request's stamp and revision are still the pane's.
    bool stillCurrent(const Request& request) const;
    void saveImage(const QByteArray& data, const Request& request);

    PaneControls& pane_;
    // The pane's widget: null once the pane is gone, when nothing more is delivered.
    QPointer<QWidget> paneWidget_;
    std::function<void()> showReviewCover_;
    std::function<void()> afterCapture_;
    SavePanel savePanel_ = fileDialog;
};

}  // namespace Ombry
