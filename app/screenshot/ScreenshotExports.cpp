// Image and text exports with their staleness checks, clipboard formats, save panel and toasts.
#include "app/screenshot/ScreenshotExports.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/profile/AppDefaults.h"
#include "app/screenshot/OutputFile.h"
#include "app/screenshot/ScreenshotSettings.h"
#include "app/screenshot/ScreenshotTexts.h"
#include "app/session/PaneControls.h"

namespace Ombry {
namespace {

// Exports the pane's picture or text in stages. admit() first refuses the export or records the
// pane's revision and privacy stamp. A queued step then captures, and a second queued step
// delivers after comparing that record with the pane again. Images pass through requestImage(),
// whose continuation copies or saves the PNG, while copyText() runs the same two steps for itself.
// paneImage() also uses two queued steps but skips admit() and the staleness checks. The steps
// share the pane reference and its guarded widget pointer, which is tested before the pane is
// used.
constexpr const char* pngType = "image/png";

// Null when the surface is missing or is another kind of widget, so callers test the result unless
// admit() has just done so.
TermView::TerminalSurfaceView* terminalView(PaneControls& pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
}

// Runs the work on the pane's render path after the current event, unless the pane is gone.
void onRenderPath(QWidget* pane, std::function<void()> work) {
    // The pane is the timer's context object: Qt discards the callback if that object is destroyed
    // before the timer fires.
    QTimer::singleShot(0, pane, std::move(work));
}

// A missing session or a session without a revision counts as changed, so the result is dropped
// rather than delivered unchecked.
bool revisionIs(TermSession::TerminalSurfaceSession* session, std::uint64_t revision) {
    const auto now = session ? session->screenshotRevision() : std::nullopt;
    return now && *now == revision;
}

// The clipboard takes ownership of the data, so callers allocate it with new and must not delete
// it or touch it afterwards.
void putOnClipboard(QMimeData* data) {
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

// Uses local time, with dots in the time because Windows file names cannot hold colons. Two calls
// within the same second give the same name.
QString ScreenshotExports::suggestedFileName() {
    return QStringLiteral("Ombry ") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) +
           QStringLiteral(".png");
}

std::optional<QString> ScreenshotExports::fileDialog(QWidget* parent, const QString& folder,
                                                     const QString& name) {
    const QString path = QFileDialog::getSaveFileName(parent, screenshotText("Save Image…"),
                                                      QDir(folder).filePath(name),
                                                      QStringLiteral("PNG (*.png)"));
    // Qt reports a cancelled dialog as an empty path, which becomes the "none" that saveImage()
    // takes as a quiet stop.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// The reference cannot tell when the pane is gone, so the widget pointer is kept beside it as the
// sign of life. showReviewCover is called without a test and must be callable.
ScreenshotExports::ScreenshotExports(PaneControls& pane, std::function<void()> showReviewCover)
    : pane_(pane), paneWidget_(&pane.widget()), showReviewCover_(std::move(showReviewCover)) {}

// The order matters: the widget is tested first because pane_ may be used only while it lives. The
// stamp covers privacy changes and the revision covers changed content.
bool ScreenshotExports::stillCurrent(const Request& request) const {
    return paneWidget_ && pane_.session().privacyState().allows(request.stamp) &&
           revisionIs(pane_.surfaceSession(), request.revision);
}

std::optional<ScreenshotExports::Request> ScreenshotExports::admit() {
    if (!paneWidget_) return std::nullopt;
    PaneControls& pane = pane_;
    // Tested before the revision, so a private pane gets the toast and not the review cover.
    if (pane.isPrivate()) {
        // Text exports say it too, so the user sees why nothing was copied.
        pane.showToast(screenshotText("Screenshot export is disabled in a private session"));
        return std::nullopt;
    }
    auto* terminal = pane.surfaceSession();
    const auto revision = terminal ? terminal->screenshotRevision() : std::nullopt;
    if (!revision) {
        showReviewCover_();
        return std::nullopt;
    }
    if (!terminalView(pane)) {
        pane.beep();
        return std::nullopt;
    }
    // Both values are read in the same event and form the baseline for the later comparisons.
    return Request{*revision, pane.session().privacyState().stamp()};
}

// The continuation runs only when a PNG was made and the request is still current. After a
// refusal, a failed capture or a stale result it is not called, so callers must not rely on it for
// cleanup.
void ScreenshotExports::requestImage(ImageContinuation then) {
    const auto asked = admit();
    if (!asked) return;
    PaneControls& pane = pane_;
    auto* view = terminalView(pane);
    // view needs no null test: admit() has just turned away a pane without a terminal view, and no
    // event runs in between.
    const double scale = view->devicePixelRatioF();
    // Style and scale are fixed at the time of the request, so a setting changed before the queued
    // capture does not affect this image.
    const ScreenshotStyle style = ScreenshotSettings::loadStyle(AppDefaults::shared());
    QPointer<QWidget> weak(&pane.widget());
    // The exporter must live as long as the pane's widget, because the queued steps reach it
    // through this and test weak alone.
    onRenderPath(weak, [this, weak, asked = *asked, scale, style, then = std::move(then)] {
        if (!weak) return;
        struct Result {
            std::optional<QByteArray> data;
            bool truncated = false;
        } result;
        auto* session = pane_.surfaceSession();
        auto* surface = terminalView(pane_);
        const auto current = [&] { return revisionIs(session, asked.revision); };
        if (session && surface && current()) {
            const auto shot = surface->screenshot();
            // The second comparison discards a picture whose revision moved on while it was being
            // taken.
            if (!shot.image.isNull() && current()) {
                const QColor fill =
                    QColor::fromRgbF(shot.background.x, shot.background.y, shot.background.z);
                if (const auto styled = style.render(
                        shot.image, QString::fromStdString(style.title), scale, fill)) {
                    result.truncated = shot.truncated;
                    result.data = screenshotPNGData(*styled, scale);
                }
            }
        }
        // Runs even when nothing was captured. It sits ahead of the delivery step, so a change the
        // hook makes is seen by stillCurrent().
        if (afterCapture_) afterCapture_();
        onRenderPath(weak, [this, weak, asked, result, then] {
            // Staleness is tested before the missing data, so a capture abandoned because the pane
            // changed ends silently. The toast below is left for a capture, rendering or encoding
            // that failed on an unchanged pane.
            if (!weak || !stillCurrent(asked)) return;
            if (!result.data) {
                pane_.showToast(screenshotText("Nothing to capture"));
                pane_.beep();
                return;
            }
            if (result.truncated)
                pane_.showToast(screenshotText("The image contains only the most recent lines."));
            then(*result.data, asked);
        });
    });
}

// If the pane goes away, completion is not called at all; otherwise it is called once, with a null
// image on failure. The aspect ratio is not kept: an 800 by 600 frame asked for as 200 by 200 is
// squeezed.
void ScreenshotExports::paneImage(int width, int height,
                                  std::function<void(const QImage&)> completion) {
    if (!paneWidget_) return;
    QPointer<QWidget> weak(paneWidget_);
    onRenderPath(weak, [weak, pane = &pane_, width, height, completion = std::move(completion)] {
        QImage image;
        // pane is a bare pointer, so weak decides whether it may be dereferenced.
        auto* view = weak ? terminalView(*pane) : nullptr;
        if (view && width >= 1 && height >= 1) {
            const QImage frame = view->grabFramebuffer();
            if (!frame.isNull())
                image =
                    frame.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        onRenderPath(weak, [weak, image, completion] {
            if (weak) completion(image);
        });
    });
}

void ScreenshotExports::copyImage() {
    requestImage([this](const QByteArray& data, const Request&) {
        auto* mime = new QMimeData;
        // The encoded bytes are stored as they are, so the resolution written by
        // screenshotPNGData() travels with them.
        mime->setData(QString::fromLatin1(pngType), data);
        putOnClipboard(mime);
        if (paneWidget_) pane_.showToast(screenshotText("Screenshot copied"));
    });
}

void ScreenshotExports::saveImage() {
    // Needed here because the stamp is read from pane_ before admit() makes its own test.
    if (!paneWidget_) return;
    // The stamp of the ask: a privacy change while the panel is open drops the save.
    const TermMux::SessionPrivacyStamp asked = pane_.session().privacyState().stamp();
    requestImage([this, asked](const QByteArray& data, const Request& request) {
        // Joins the capture's revision to the stamp of the ask; both are compared once more after
        // the panel closes.
        saveImage(data, Request{request.revision, asked});
    });
}

void ScreenshotExports::saveImage(const QByteArray& data, const Request& request) {
    if (!paneWidget_ || !paneWidget_->window()) return;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop location can be empty or name a folder that does not exist; the home folder then
    // takes its place.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    const auto path = savePanel_(paneWidget_->window(), folder, suggestedFileName());
    // The file dialog runs its own event loop, so the pane can change or close while it is open.
    // New output that moves the revision therefore drops the save, just as cancelling does.
    if (!path || !stillCurrent(request)) return;
    if (!OutputFile::write(path->toStdString(), data, true)) {
        // The path is put into the inner message first. replace() does not rescan inserted text,
        // so a path that itself contains "%@" stays whole.
        pane_.showToast(
            screenshotText("Could not save the capture. %@")
                .replace(QStringLiteral("%@"), screenshotText("could not write %1").arg(*path)));
        return;
    }
    pane_.showToast(
        screenshotText("Saved %@").replace(QStringLiteral("%@"), QFileInfo(*path).fileName()));
}

void ScreenshotExports::copyText(ScreenshotTextFormat format) {
    const auto asked = admit();
    if (!asked) return;
    QPointer<QWidget> weak(paneWidget_);
    onRenderPath(weak, [this, weak, asked = *asked, format] {
        if (!weak) return;
        std::optional<TermSession::TerminalSurfaceSession::ScreenshotTexts> texts;
        auto* session = pane_.surfaceSession();
        const auto current = [&] { return revisionIs(session, asked.revision); };
        if (session && current()) {
            // One call yields the plain, Markdown and HTML texts together, and the format is
            // chosen at delivery.
            texts = session->screenshotTexts(textRowLimit);
            if (!current()) texts.reset();
        }
        if (afterCapture_) afterCapture_();
        onRenderPath(weak, [this, weak, asked, format, texts] {
            if (!weak || !stillCurrent(asked)) return;
            if (!texts) {
                pane_.showToast(screenshotText("Nothing to copy"));
                pane_.beep();
                return;
            }
            auto* mime = new QMimeData;
            switch (format) {
                case ScreenshotTextFormat::plain:
                    mime->setText(QString::fromStdString(texts->plain));
                    break;
                case ScreenshotTextFormat::markdown:
                    mime->setText(QString::fromStdString(texts->markdown));
                    break;
                // HTML carries the plain text as well, so a program that cannot paste rich text
                // still receives something.
                case ScreenshotTextFormat::html:
                    mime->setHtml(QString::fromStdString(texts->html));
                    mime->setText(QString::fromStdString(texts->plain));
                    break;
            }
            putOnClipboard(mime);
            pane_.showToast(
                screenshotText("Copied as %@").replace(QStringLiteral("%@"), displayName(format)));
        });
    });
}

}  // namespace Ombry
