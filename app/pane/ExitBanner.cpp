// The exit banner's construction and actions.
#include "app/pane/ExitBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Ombry {

ExitBanner::ExitBanner(int status, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ExitBanner"));
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("#ExitBanner { background: palette(window); border-radius: 8px; }"));
    auto* row = new QHBoxLayout(this);
    row->setSpacing(10);
    row->setContentsMargins(12, 8, 8, 8);
    label_ = new QLabel(
        status == 0 ? tr("The shell exited.") : tr("The shell exited with status %1.").arg(status),
        this);
    QFont font = label_->font();
    font.setPointSize(12);
    font.setWeight(QFont::Medium);
    label_->setFont(font);
    restart_ = new QPushButton(tr("Restart"), this);
    restart_->setDefault(true);
    restart_->setShortcut(Qt::Key_Return);
    close_ = new QPushButton(tr("Close"), this);
    row->addWidget(label_);
    row->addWidget(restart_);
    row->addWidget(close_);
    connect(restart_, &QPushButton::clicked, this, [this] {
        if (onRestart) onRestart();
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (onClose) onClose();
    });
}

QString ExitBanner::message() const {
    return label_->text();
}

}  // namespace Ombry
