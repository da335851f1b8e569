// The local model panel's layout, its texts and buttons for each state, and their actions.
#include "app/ai/LocalModelPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/LocalModelSpec.h"
#include "app/ai/SharedLocalModel.h"

namespace Ombry {
namespace {

using Case = OmbryLibrary::LocalModelController::State::Case;

QString text(const char* source) {
    return QCoreApplication::translate("LocalModelPanel", source);
}

}  // namespace

QString LocalModelPanel::description() {
    const auto& spec = OmbryLibrary::LocalModelSpec::pinned();
    const QString size =
        QLocale().formattedDataSize(spec.totalBytes(), 1, QLocale::DataSizeSIFormat);
    return text(
               "Suggests the rest of a command when your history has none, and helps fix failed "
               "commands when the system model is unavailable. Runs entirely on this computer "
               "(Qwen3 0.6B, llama.cpp). Turning it on downloads about ") +
           size + text(" from huggingface.co, checked against published checksums.");
}

LocalModelPanel::LocalModelPanel(std::shared_ptr<OmbryLibrary::LocalModelController> controller,
                                 QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      controller_(std::move(controller)),
      status_(new QLabel),
      bar_(new QProgressBar),
      primary_(new QPushButton),
      secondary_(new QPushButton) {
    setWindowTitle(text("Local Prediction Model"));
    setFixedSize(width, height);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(spacing);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* about = new QLabel(description());
    about->setWordWrap(true);
    about->setFixedWidth(contentWidth);
    stack->addWidget(about);
    status_->setWordWrap(true);
    status_->setFixedWidth(contentWidth);
    stack->addWidget(status_);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(contentWidth);
    stack->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(secondary_);
    buttons->addWidget(primary_);
    stack->addLayout(buttons);
    primary_->setDefault(true);
    primary_->setAutoDefault(true);
    connect(primary_, &QPushButton::clicked, this, [this] { primaryAction(); });
    connect(secondary_, &QPushButton::clicked, this, [this] { secondaryAction(); });
    // Like a panel: out of the way while another application is active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) hide();
    });
    QPointer<LocalModelPanel> self(this);
    controller_->onChange = [self] {
        if (self) self->update();
    };
}

void LocalModelPanel::update() {
    bar_->hide();
    secondary_->show();
    primary_->setEnabled(true);
    const auto& state = controller_->state();
    switch (state.kind) {
        case Case::off:
            status_->setText(text("Off."));
            primary_->setText(text("Turn On and Download"));
            secondary_->setText(controller_->isInstalled() ? text("Remove Model") : text("Close"));
            break;
        case Case::notInstalled:
            status_->setText(text("On, but the model is not downloaded."));
            primary_->setText(text("Download"));
            secondary_->setText(text("Turn Off"));
            break;
        case Case::downloading:
            status_->setText(text("Downloading… ") +
                             QString::number(static_cast<int>(state.fraction * 100)) +
                             QStringLiteral(" %"));
            bar_->setValue(static_cast<int>(std::lround(state.fraction * 1000)));
            bar_->show();
            primary_->setText(text("Cancel Download"));
            secondary_->hide();
            break;
        case Case::verifying:
            status_->setText(text("Verifying checksums…"));
            bar_->setValue(1000);
            bar_->show();
            primary_->setText(text("Cancel Download"));
            secondary_->hide();
            break;
        case Case::ready: {
            QString ready = text("On and ready.");
            if (const auto median = controller_->latency().percentile(50))
                ready += text(" Median response: %1 ms.").arg(*median * 1000, 0, 'f', 0);
            status_->setText(ready);
            primary_->setText(text("Turn Off"));
            secondary_->setText(text("Remove Model"));
            break;
        }
        case Case::failed: {
            QString message = QString::fromStdString(state.message);
            // Without a pinned download, the way to a model is a file of the person's own.
            if (state.message == OmbryLibrary::LocalModelError::unpinned().errorDescription())
                message += text(" Set prediction.local_model_file in ombry.toml to a GGUF file.");
            status_->setText(message);
            primary_->setText(text("Try Again"));
            secondary_->setText(text("Turn Off"));
            break;
        }
        case Case::unavailableInBuild:
            status_->setText(text("This build of Ombry does not include the local model runtime."));
            primary_->setText(text("OK"));
            secondary_->hide();
            break;
    }
}

void LocalModelPanel::primaryAction() {
    switch (controller_->state().kind) {
        case Case::downloading:
        case Case::verifying:
            controller_->cancelDownload();
            break;
        case Case::failed:
        case Case::off:
        case Case::notInstalled:
            controller_->install();
            break;
        case Case::ready:
            controller_->turnOff();
            break;
        case Case::unavailableInBuild:
            hide();
            break;
    }
    update();
}

void LocalModelPanel::secondaryAction() {
    const auto kind = controller_->state().kind;
    if (kind == Case::ready || (kind == Case::off && controller_->isInstalled()))
        controller_->removeModel();
    else if (kind == Case::off)
        hide();
    else
        controller_->turnOff();
    update();
}

void LocalModelPanel::showPanel() {
    controller_->refreshState();
    update();
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

}  // namespace Ombry
