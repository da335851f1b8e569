// The controls of the "Preview tmux Session" form: a pop-up of the saved ssh profiles that can
// start a preview (a placeholder first), the exact session name, and the enablement of the
// sheet's "Preview" button, which is on exactly when the two make a selection and which Return in
// the name field presses. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

#include "OmbryLibrary/ssh/HostProfile.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Ombry {

class SSHTmuxPreviewForm final : public QObject {
  public:
    static constexpr int accessoryWidth = 420;
    static constexpr int accessoryHeight = 104;
    static constexpr int accessorySpacing = 6;

    // Keeps the ssh profiles without validation messages, in the given order.
    explicit SSHTmuxPreviewForm(const std::vector<OmbryLibrary::HostProfile>& saved);
    // Deletes the controls that never went into a sheet.
    ~SSHTmuxPreviewForm() override;

    const std::vector<OmbryLibrary::HostProfile>& profiles() const { return profiles_; }
    QComboBox* profilePicker() const;
    QLineEdit* sessionField() const;

    // The profile of the chosen pop-up item; none for the placeholder.
    std::optional<OmbryLibrary::HostProfile> selectedProfile() const;
    // The session field's text as typed.
    std::string sessionText() const;

    // The sheet's "Preview" button, refreshed at once and on every change of either control.
    void setPreviewButton(QPushButton* button);
    void refreshPreviewButton();

    // The labelled pop-up and field, stacked; the caller's sheet takes it.
    QWidget* makeAccessoryView();

    // The pop-up's title of a profile.
    static QString title(const OmbryLibrary::HostProfile& profile);

  private:
    std::vector<OmbryLibrary::HostProfile> profiles_;
    QPointer<QComboBox> profilePicker_;
    QPointer<QLineEdit> sessionField_;
    QPointer<QPushButton> previewButton_;
};

}  // namespace Ombry
