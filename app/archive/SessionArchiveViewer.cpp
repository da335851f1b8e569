// The read-only archive viewer and its export.
#include "app/archive/SessionArchiveViewer.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "app/archive/SessionArchiveActions.h"
#include "app/history/HistoryPrivacyAlerts.h"

namespace Ombry::SessionArchiveActions {
namespace {

using OmbryLibrary::ArchiveTextExport;

constexpr int exportGapAbove = 8;
constexpr int exportInsetRight = 12;
constexpr int exportInsetBottom = 10;

struct Viewer {
    VarekAICore::UUID id;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<ExportTarget> target;
    QPointer<QPushButton> exportButton;
};

std::optional<Viewer>& viewer() {
    static std::optional<Viewer> shown;
    return shown;
}

QString formatTitle(ArchiveTextExport::Format format) {
    return localized(format == ArchiveTextExport::Format::plainText ? "Plain Text (.txt)\u2026"
                                                                    : "HTML (.html)\u2026");
}

QPushButton* makeExportButton(const std::shared_ptr<ExportTarget>& target) {
    auto* button = new QPushButton(localized("Export\u2026"));
    auto* menu = new QMenu(button);
    for (auto format : ArchiveTextExport::allFormats) {
        auto* item = menu->addAction(formatTitle(format));
        item->setData(int(format));
        std::weak_ptr<ExportTarget> weak = target;
        QObject::connect(item, &QAction::triggered, button, [weak, format] {
            if (auto held = weak.lock()) held->save(format);
        });
    }
    button->setMenu(menu);
    return button;
}

void placeBeside(QWidget& shown, QWidget* beside) {
    QScreen* screen = beside->screen();
    if (!screen) return;
    const QRect visible = screen->availableGeometry();
    const QRect anchor = beside->frameGeometry();
    shown.move(std::max(visible.left(), anchor.left() - shown.frameGeometry().width() - viewerGap),
               std::min(anchor.top(), visible.top()));
}

}  // namespace

ExportTarget::ExportTarget(ArchiveTextExport snapshot, QWidget* window)
    : snapshot_(std::move(snapshot)), window_(window) {}

bool ExportTarget::isCurrent() const {
    return window_ && window_->isVisible() && viewer() && viewer()->target.get() == this;
}

void ExportTarget::save(ArchiveTextExport::Format format) {
    if (!isCurrent()) return;
    const QString proposed = QStringLiteral("Ombry-Archive.") +
                             QString::fromUtf8(ArchiveTextExport::fileExtension(format).data());
    const auto chosen = exportPanel()(window_, format, proposed);
    if (!chosen || chosen->isEmpty() || !isCurrent()) return;
    const std::string url = QUrl::fromLocalFile(*chosen).toString().toStdString();
    QPointer<QWidget> window = window_;
    HistoryPrivacyAlerts::offMainThread<bool>(
        [snapshot = snapshot_, url, format] {
            snapshot.write(url, format);
            return true;
        },
        [window](std::shared_ptr<bool>, std::exception_ptr failure) {
            if (failure && window && window->isVisible()) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& error) {
                    alertPresenter()(window, QString::fromUtf8(error.what()), QString());
                }
            }
            if (const auto& finished = exportFinished()) finished(!failure);
        });
}

void showViewer(const OmbryLibrary::SessionArchivePayload& payload, const VarekAICore::UUID& id,
                QWidget* beside) {
    auto& shown = viewer();
    const bool created = !shown;
    std::unique_ptr<QWidget> window =
        created ? std::make_unique<QWidget>() : std::move(shown->window);
    if (created) window->resize(viewerWidth, viewerHeight);
    window->setWindowTitle(QString::fromStdString(payload.title) + QStringLiteral(" \u00B7 ") +
                           localized("Session Archive"));
    // The previous content goes with its layout.
    delete window->layout();
    for (auto* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    auto* stack = new QVBoxLayout(window.get());
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(exportGapAbove);
    stack->addWidget(makePreview(QString::fromStdString(payload.fallbackText),
                                 localized("Read-only archived output")));
    std::shared_ptr<ExportTarget> target;
    QPushButton* button = nullptr;
    if (auto snapshot = ArchiveTextExport::make(payload)) {
        target = std::make_shared<ExportTarget>(std::move(*snapshot), window.get());
        button = makeExportButton(target);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, exportInsetRight, exportInsetBottom);
        row->addStretch(1);
        row->addWidget(button);
        stack->addLayout(row);
    }
    if (created) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    QWidget* raw = window.get();
    shown = Viewer{id, std::move(window), std::move(target), button};
    if (beside && beside->isVisible()) {
        placeBeside(*raw, beside);
        raw->setAttribute(Qt::WA_ShowWithoutActivating, true);
        raw->show();
        raw->raise();
        raw->setAttribute(Qt::WA_ShowWithoutActivating, false);
        return;
    }
    raw->show();
    raw->raise();
    raw->activateWindow();
}

QWidget* viewerWindow() {
    return viewer() ? viewer()->window.get() : nullptr;
}

std::optional<VarekAICore::UUID> viewerArchive() {
    return viewer() ? std::optional(viewer()->id) : std::nullopt;
}

std::shared_ptr<ExportTarget> viewerExportTarget() {
    return viewer() ? viewer()->target : nullptr;
}

QPushButton* viewerExportButton() {
    return viewer() ? viewer()->exportButton.data() : nullptr;
}

void closeViewerShowing(const VarekAICore::UUID& id) {
    auto& shown = viewer();
    if (!shown || !(shown->id == id)) return;
    shown->window->close();
    shown.reset();
}

ExportPanel& exportPanel() {
    static ExportPanel panel = [](QWidget* parent, ArchiveTextExport::Format format,
                                  const QString& proposedName) -> std::optional<QString> {
        QFileDialog dialog(parent, localized("Export Archived Output"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setLabelText(QFileDialog::Accept, localized("Export"));
        dialog.setLabelText(QFileDialog::LookIn,
                            localized("Choose where to save the unencrypted file."));
        const bool plain = format == ArchiveTextExport::Format::plainText;
        dialog.setNameFilter(plain ? QStringLiteral("Plain Text (*.txt)")
                                   : QStringLiteral("HTML (*.html)"));
        dialog.setDefaultSuffix(plain ? QStringLiteral("txt") : QStringLiteral("html"));
        dialog.selectFile(proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front();
    };
    return panel;
}

std::function<void(bool)>& exportFinished() {
    static std::function<void(bool)> hook;
    return hook;
}

}  // namespace Ombry::SessionArchiveActions
