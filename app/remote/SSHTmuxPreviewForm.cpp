/*
 * Holds the profile picker and session name field of a tmux preview and keeps a button supplied
 * from outside enabled only while the two make a valid selection. Both inputs start without a
 * parent; makeAccessoryView puts them into a view, which then owns them. They can therefore vanish
 * before the form does, which is why most methods check them first.
 */
#include "app/remote/SSHTmuxPreviewForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/remote/SSHTmuxPreviewSelection.h"
#include "app/remote/SSHTmuxPreviewTexts.h"

namespace Ombry {

SSHTmuxPreviewForm::SSHTmuxPreviewForm(const std::vector<OmbryLibrary::HostProfile>& saved) {
    // Picker entries follow this filtered copy, not the list passed in.
    for (const auto& profile : saved)
        if (SSHTmuxPreviewSelection::canPreview(profile)) profiles_.push_back(profile);

    profilePicker_ = new QComboBox;
    profilePicker_->addItem(SSHTmuxPreviewTexts::localized("Choose a saved profile"));
    for (const auto& profile : profiles_) profilePicker_->addItem(title(profile));
    profilePicker_->setCurrentIndex(0);
    profilePicker_->setAccessibleName(SSHTmuxPreviewTexts::localized("SSH profile"));
    connect(profilePicker_.data(), &QComboBox::currentIndexChanged, this,
            [this] { refreshPreviewButton(); });

    sessionField_ = new QLineEdit;
    sessionField_->setAccessibleName(SSHTmuxPreviewTexts::localized("Exact session name"));
    connect(sessionField_.data(), &QLineEdit::textChanged, this, [this] { refreshPreviewButton(); });
    // Return in the name field presses "Preview" once the two make a selection; the sheet has
    // no default button, so Return anywhere else answers nothing.
    connect(sessionField_.data(), &QLineEdit::returnPressed, this, [this] {
        if (previewButton_ && previewButton_->isEnabled()) previewButton_->click();
    });
}

// Deletes only inputs that were never placed in a view; a placed one belongs to its parent.
SSHTmuxPreviewForm::~SSHTmuxPreviewForm() {
    if (profilePicker_ && !profilePicker_->parent()) delete profilePicker_.data();
    if (sessionField_ && !sessionField_->parent()) delete sessionField_.data();
}

QComboBox* SSHTmuxPreviewForm::profilePicker() const {
    return profilePicker_.data();
}

QLineEdit* SSHTmuxPreviewForm::sessionField() const {
    return sessionField_.data();
}

QString SSHTmuxPreviewForm::title(const OmbryLibrary::HostProfile& profile) {
    const auto destination = QString::fromStdString(profile.destination);
    if (!profile.displayName || profile.displayName->empty()) return destination;
    return QString::fromStdString(*profile.displayName) + QStringLiteral(" \u00B7 ") + destination;
}

// Entry 0 is the prompt, so entry 1 stands for `profiles_[0]`. With two profiles, 1 and 2 are
// valid, while 0 and -1 (no entry) give none.
std::optional<OmbryLibrary::HostProfile> SSHTmuxPreviewForm::selectedProfile() const {
    if (!profilePicker_) return std::nullopt;
    const int index = profilePicker_->currentIndex();
    if (index < 1 || std::size_t(index - 1) >= profiles_.size()) return std::nullopt;
    return profiles_[std::size_t(index - 1)];
}

std::string SSHTmuxPreviewForm::sessionText() const {
    return sessionField_ ? sessionField_->text().toStdString() : std::string();
}

// The state is set at once, so the button is right before the first edit. Null detaches it.
void SSHTmuxPreviewForm::setPreviewButton(QPushButton* button) {
    previewButton_ = button;
    refreshPreviewButton();
}

// The selection is built only to see whether it fails, then dropped, so the button follows the
// very rules of `make`. Other exceptions pass through.
void SSHTmuxPreviewForm::refreshPreviewButton() {
    if (!previewButton_) return;
    bool valid = true;
    try {
        SSHTmuxPreviewSelection::make(selectedProfile(), sessionText());
    } catch (const SSHTmuxPreviewSelection::Failure&) {
        valid = false;
    }
    previewButton_->setEnabled(valid);
}

// Needs both inputs alive, as it uses them unchecked. The layout makes them children of the
// returned view, which has no parent and is the caller's to place or delete.
QWidget* SSHTmuxPreviewForm::makeAccessoryView() {
    auto* view = new QWidget;
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(accessorySpacing);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(new QLabel(SSHTmuxPreviewTexts::localized("SSH profile")));
    profilePicker_->setFixedWidth(accessoryWidth);
    stack->addWidget(profilePicker_);
    stack->addWidget(new QLabel(SSHTmuxPreviewTexts::localized("Exact session name")));
    sessionField_->setFixedWidth(accessoryWidth);
    stack->addWidget(sessionField_);
    view->setFixedSize(accessoryWidth, accessoryHeight);
    return view;
}

}  // namespace Ombry
