// The local model panel's layout, its texts and buttons for each state, and their actions.
#include "app/ai/LocalModelPanel.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/LocalModelSpec.h"
#include "app/profile/AppValidationProfile.h"

namespace Ombry {
namespace {

using Case = OmbryLibrary::LocalModelController::State::Case;

QString text(const char* source) {
    return QCoreApplication::translate("LocalModelPanel", source);
}

// How to name a model of one's own.
QString ownFileHint() {
    return text("Set prediction.local_model_file in ombry.toml to a GGUF file, or choose one.");
}

}  // namespace

QString LocalModelPanel::description() const {
    // Inline suggestions are drawn only under the isolated QA profile: nowhere else is that
    // promised.
    const QString what =
        AppValidationProfile::active()
            ? text("Suggests the rest of a command when your history has none, and helps fix "
                   "failed commands when no system model is available. ")
            : text("Explains errors, summarizes output and helps fix failed commands. ");
    if (const auto own = controller_->usableOwnFile()) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(*own, error);
        QString file = QString::fromStdString(own->string());
        if (!error)
            file += QStringLiteral(" (") +
                    QLocale().formattedDataSize(static_cast<qint64>(bytes), 1,
                                                QLocale::DataSizeSIFormat) +
                    QLatin1Char(')');
        return what + text("Runs entirely on this computer (llama.cpp) on your own model file ") +
               file + QLatin1Char('.');
    }
    if (!controller_->canDownload())
        return what + text("Runs entirely on this computer (llama.cpp) on a GGUF model file of "
                           "your own; no model is downloaded.");
    // Downloaded already: turning it on downloads nothing.
    if (controller_->canRemoveModel())
        return what + text("Runs entirely on this computer (Qwen2.5 0.5B, llama.cpp), downloaded "
                           "from huggingface.co and checked against published checksums.");
    const auto& spec = OmbryLibrary::LocalModelSpec::pinned();
    const QString size =
        QLocale().formattedDataSize(spec.totalBytes(), 1, QLocale::DataSizeSIFormat);
    return what +
           text("Runs entirely on this computer (Qwen2.5 0.5B, llama.cpp). Turning it on downloads "
                "about ") +
           size + text(" from huggingface.co, checked against published checksums.");
}

QString LocalModelPanel::downloadingText(double fraction) {
    return text("Downloading… ") + QString::number(static_cast<int>(fraction * 100)) +
           QStringLiteral(" %");
}

LocalModelPanel::LocalModelPanel(std::shared_ptr<OmbryLibrary::LocalModelController> controller,
                                 ModelFileWriter writeModelFile, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      controller_(std::move(controller)),
      writeModelFile_(std::move(writeModelFile)),
      about_(new QLabel),
      status_(new QLabel),
      bar_(new QProgressBar),
      primary_(new QPushButton),
      secondary_(new QPushButton),
      chooser_(new QPushButton(text("Choose Model File…"))) {
    setWindowTitle(text("Local Prediction Model"));
    setFixedSize(width, height);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(spacing);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    about_->setText(description());
    about_->setWordWrap(true);
    about_->setFixedWidth(contentWidth);
    stack->addWidget(about_);
    status_->setWordWrap(true);
    status_->setFixedWidth(contentWidth);
    stack->addWidget(status_);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(contentWidth);
    stack->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chooser_);
    buttons->addStretch();
    buttons->addWidget(secondary_);
    buttons->addWidget(primary_);
    stack->addLayout(buttons);
    primary_->setDefault(true);
    primary_->setAutoDefault(true);
    connect(primary_, &QPushButton::clicked, this, [this] { primaryAction(); });
    connect(secondary_, &QPushButton::clicked, this, [this] { secondaryAction(); });
    connect(chooser_, &QPushButton::clicked, this, [this] { chooseModelFile(); });
    // Like a panel: out of the way while another application is active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) hide();
    });
    QPointer<LocalModelPanel> self(this);
    // A generation may change the controller's state on its own thread: the redraw goes to the
    // panel's thread (at once when already there; dropped with the panel).
    controller_->onChange = [self] {
        if (!self) return;
        QMetaObject::invokeMethod(self.get(), [self] {
            if (self) self->update();
        });
    };
}

void LocalModelPanel::update() {
    const auto& state = controller_->state();
    // A running download only moves its figure and its bar: no texts, buttons or checks on disk
    // to redo, and no new layout.
    if (state.kind == Case::downloading && shownKind_ == Case::downloading) {
        const QString figure = downloadingText(state.fraction);
        if (status_->text() != figure) status_->setText(figure);
        bar_->setValue(static_cast<int>(std::lround(state.fraction * 1000)));
        return;
    }
    shownKind_ = state.kind;
    bar_->hide();
    primary_->show();
    secondary_->show();
    chooser_->show();
    primary_->setEnabled(true);
    about_->setText(description());
    const bool downloadable = controller_->canDownload();
    const bool removable = controller_->canRemoveModel();
    // Why no model of one's own is there: the named file's problem, or how to name one.
    QString ownFile;
    if (const auto problem = controller_->ownFileProblem())
        ownFile = QString::fromStdString(*problem);
    else if (!downloadable && !controller_->isInstalled())
        ownFile = ownFileHint();
    const auto withOwnFile = [&](QString status) {
        return ownFile.isEmpty() ? status : status + QLatin1Char(' ') + ownFile;
    };
    switch (state.kind) {
        case Case::off:
            status_->setText(withOwnFile(text("Off.")));
            // Only a model that is not there yet is downloaded by turning it on.
            primary_->setText(downloadable && !controller_->isInstalled()
                                  ? text("Turn On and Download")
                                  : text("Turn On"));
            primary_->setEnabled(downloadable || controller_->isInstalled());
            secondary_->setText(removable ? text("Remove Model") : text("Close"));
            break;
        case Case::notInstalled:
            if (downloadable) {
                status_->setText(withOwnFile(text("On, but the model is not downloaded.")));
                primary_->setText(text("Download"));
            } else {
                status_->setText(withOwnFile(text("On, but no usable model file is set.")));
                primary_->hide();
            }
            secondary_->setText(text("Turn Off"));
            break;
        case Case::downloading:
            status_->setText(downloadingText(state.fraction));
            bar_->setValue(static_cast<int>(std::lround(state.fraction * 1000)));
            bar_->show();
            primary_->setText(text("Cancel Download"));
            secondary_->hide();
            chooser_->hide();
            break;
        case Case::verifying:
            status_->setText(text("Verifying checksums…"));
            bar_->setValue(1000);
            bar_->show();
            primary_->setText(text("Cancel Download"));
            secondary_->hide();
            chooser_->hide();
            break;
        case Case::ready: {
            // The model is there, but the runtime that loads it may still be building.
            if (const auto problem = controller_->runtimeProblem()) {
                status_->setText(text("On, but not ready: ") + QString::fromStdString(*problem));
                primary_->setText(text("Turn Off"));
                secondary_->setText(removable ? text("Remove Model") : text("Close"));
                break;
            }
            QString ready = text("On and ready.");
            if (const auto median = controller_->latency().percentile(50))
                ready += text(" Median response: %1 ms.").arg(*median * 1000, 0, 'f', 0);
            status_->setText(ready);
            primary_->setText(text("Turn Off"));
            secondary_->setText(removable ? text("Remove Model") : text("Close"));
            break;
        }
        case Case::failed: {
            QString message = QString::fromStdString(state.message);
            // Without a pinned download, the way to a model is a file of the person's own.
            if (state.message == OmbryLibrary::LocalModelError::unpinned().errorDescription())
                message += text(" Set prediction.local_model_file in ombry.toml to a GGUF file.");
            status_->setText(message);
            primary_->setText(text("Try Again"));
            primary_->setVisible(downloadable);
            secondary_->setText(text("Turn Off"));
            break;
        }
        case Case::unavailableInBuild:
            status_->setText(text("This build of Ombry does not include the local model runtime."));
            primary_->setText(text("OK"));
            secondary_->hide();
            chooser_->hide();
            break;
    }
    // A long reason (a file path in it) makes the panel taller, never narrower.
    const int needed = layout()->totalHeightForWidth(width);
    setFixedHeight(std::max(height, needed));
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
    // "Remove Model" where a downloaded model is there, "Close" where nothing is to remove.
    if (kind == Case::ready || kind == Case::off) {
        if (controller_->canRemoveModel())
            controller_->removeModel();
        else
            hide();
    } else {
        controller_->turnOff();
    }
    update();
}

void LocalModelPanel::chooseModelFile() {
    auto* dialog = new QFileDialog(this, text("Choose Model File"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({text("GGUF models (*.gguf)"), text("All files (*)")});
    // The same chooser everywhere, and one the tests can drive.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QPointer<LocalModelPanel> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self) self->modelFileChosen(path);
    });
    dialog->open();
}

void LocalModelPanel::modelFileChosen(const QString& path) {
    if (path.isEmpty()) return;
    writeModelFile_(path.toStdString());
    // A usable file is the model: turning on needs no download then.
    if (controller_->isInstalled())
        controller_->install();
    else
        controller_->refreshState();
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
