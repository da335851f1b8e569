/*
 * Keeps a typed draft beside the value in effect and offers to save only when the two differ. Each
 * text change runs draftValue, which lets the configuration key judge the text, and the button
 * follows the result. Return and the button both end in saveDraft, which tests the draft again and
 * hands it to the callback. Only setCurrent moves the value in effect, so the owner must call it
 * once a save has taken hold.
 */
#include "app/settings/RetentionSetting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "OmbryLibrary/config/ConfigurationKey.h"
#include "app/settings/ConfigurationSection.h"

namespace Ombry {

RetentionSetting::RetentionSetting(std::int64_t current, std::function<void(std::int64_t)> save,
                                   QWidget* parent)
    : QWidget(parent), current_(current), save_(std::move(save)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(this);
    field_->setFixedWidth(fieldWidth);
    field_->setPlaceholderText(
        ConfigurationSection::localized(QStringLiteral("Days to keep history")));
    field_->setAccessibleName(
        ConfigurationSection::localized(QStringLiteral("Days to keep history")));
    QFont digits = field_->font();
    digits.setStyleHint(QFont::Monospace);
    field_->setFont(digits);
    auto* days = new QLabel(ConfigurationSection::localized(QStringLiteral("days")), this);
    days->setForegroundRole(QPalette::PlaceholderText);
    saveButton_ = new QPushButton(ConfigurationSection::localized(QStringLiteral("Save")), this);
    layout->addWidget(field_);
    layout->addWidget(days);
    layout->addWidget(saveButton_);
    layout->addStretch();
    connect(field_, &QLineEdit::textChanged, this, [this] { updateButton(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { saveDraft(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveDraft(); });
    // Runs last because setText fires textChanged, whose handler needs saveButton_ to exist.
    setCurrent(current);
}

void RetentionSetting::setCurrent(std::int64_t current) {
    current_ = current;
    field_->setText(QString::number(current));
    // Needed even though textChanged also calls it: after a typed 30 is saved, the field already
    // reads 30, no signal fires, and the button would stay enabled.
    updateButton();
}

std::optional<std::int64_t> RetentionSetting::draftValue() const {
    try {
        const auto value =
            OmbryLibrary::ConfigurationKey(OmbryLibrary::ConfigurationKey::historyRetention)
                .parseValue(field_->text().toStdString());
        return std::get<std::int64_t>(value.payload);
    } catch (const std::exception&) {
        // Text the key refuses and a payload of another type both throw, and both count as no
        // draft.
        return std::nullopt;
    }
}

bool RetentionSetting::canSave() const {
    const auto draft = draftValue();
    return draft && *draft != current_;
}

void RetentionSetting::saveDraft() {
    if (const auto draft = draftValue(); draft && *draft != current_) save_(*draft);
}

void RetentionSetting::updateButton() {
    saveButton_->setEnabled(canSave());
}

}  // namespace Ombry
