// The read-only archive viewer and its export.
#include "app/archive/SessionArchiveViewer.h"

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

struct ArchiveViewer::Shown {
    VarekAICore::UUID id;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<ExportTarget> target;
    QPointer<QPushButton> exportButton;
};

ExportTarget::ExportTarget(ArchiveTextExport snapshot, QWidget* window, Prompting prompts)
    : snapshot_(std::move(snapshot)), window_(window), prompts_(std::move(prompts)) {}

bool ExportTarget::isCurrent() const {
    return window_ && window_->isVisible() && held_;
}

void ExportTarget::save(ArchiveTextExport::Format format) {
    if (!isCurrent()) return;
    const QString proposed = QStringLiteral("Ombry-Archive.") +
                             QString::fromUtf8(ArchiveTextExport::fileExtension(format).data());
    const auto chosen = prompts_->exportPanel(window_, format, proposed);
    if (!chosen || chosen->isEmpty() || !isCurrent()) return;
    const std::string url = QUrl::fromLocalFile(*chosen).toString().toStdString();
    QPointer<QWidget> window = window_;
    HistoryPrivacyAlerts::offMainThread<bool>(
        [snapshot = snapshot_, url, format] {
            snapshot.write(url, format);
            return true;
        },
        [window, prompts = prompts_](std::shared_ptr<bool>, std::exception_ptr failure) {
            if (failure && window && window->isVisible()) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& error) {
                    prompts->alert(window, QString::fromUtf8(error.what()), QString());
                }
            }
            if (prompts->exportFinished) prompts->exportFinished(!failure);
        });
}

ArchiveViewer::ArchiveViewer(Prompting prompts) : prompts_(std::move(prompts)) {}

ArchiveViewer::~ArchiveViewer() {
    empty();
}

void ArchiveViewer::empty() {
    if (!shown_) return;
    if (shown_->target) shown_->target->held_ = false;
    shown_.reset();
}

void ArchiveViewer::show(const OmbryLibrary::SessionArchivePayload& payload,
                         const VarekAICore::UUID& id, QWidget* beside) {
    const bool created = !shown_;
    std::unique_ptr<QWidget> window =
        created ? std::make_unique<QWidget>() : std::move(shown_->window);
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
        target = std::make_shared<ExportTarget>(std::move(*snapshot), window.get(), prompts_);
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
    empty();
    shown_ = std::make_unique<Shown>(Shown{id, std::move(window), std::move(target), button});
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

QWidget* ArchiveViewer::window() const {
    return shown_ ? shown_->window.get() : nullptr;
}

std::optional<VarekAICore::UUID> ArchiveViewer::archive() const {
    return shown_ ? std::optional(shown_->id) : std::nullopt;
}

std::shared_ptr<ExportTarget> ArchiveViewer::exportTarget() const {
    return shown_ ? shown_->target : nullptr;
}

QPushButton* ArchiveViewer::exportButton() const {
    return shown_ ? shown_->exportButton.data() : nullptr;
}

void ArchiveViewer::closeShowing(const VarekAICore::UUID& id) {
    if (!shown_ || !(shown_->id == id)) return;
    shown_->window->close();
    empty();
}

}  // namespace Ombry::SessionArchiveActions
