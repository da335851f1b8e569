// The control of the history retention: a whole-number field with "days" and a "Save" button
// that is enabled only while the typed number differs from the one in effect and is allowed
// (1 to 3650). Return in the field saves under the same rule. A new value in effect replaces
// the typed text.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;

namespace Ombry {

class RetentionSetting final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int fieldWidth = 64;

    RetentionSetting(std::int64_t current, std::function<void(std::int64_t)> save,
                     QWidget* parent = nullptr);

    std::int64_t current() const { return current_; }
    // The value in effect changed: the draft becomes it.
    void setCurrent(std::int64_t current);
    bool canSave() const;

    QLineEdit* field() const { return field_; }
    QPushButton* saveButton() const { return saveButton_; }

  private:
    std::optional<std::int64_t> draftValue() const;
    void saveDraft();
    void updateButton();

    std::int64_t current_;
    std::function<void(std::int64_t)> save_;
    QLineEdit* field_;
    QPushButton* saveButton_;
};

}  // namespace Ombry
