// An alert of the tmux preview: a message, an informative text and two buttons, answered 1000
// (the first) or 1001 (the second), run as a window-modal sheet on a tabbed window or, without
// one, application-modal. The first button answers Escape or Return as asked; the second answers
// no key. Tests are told of every alert shown and answer it by clicking. Main thread only.
#pragma once

#include <QMessageBox>
#include <functional>

namespace Ombry {

class TabbedWindow;

class SSHTmuxPreviewAlert final : public QMessageBox {
  public:
    static constexpr int firstAnswer = 1000;
    static constexpr int secondAnswer = 1001;
    // Any other way the alert went away (closed without a button).
    static constexpr int otherAnswer = 0;

    enum class FirstKey { escape, returnKey };

    SSHTmuxPreviewAlert(const QString& message, const QString& informative, const QString& first,
                        const QString& second, FirstKey firstKey);

    QPushButton* firstButton() const { return first_; }
    QPushButton* secondButton() const { return second_; }

    // Shows the alert (which deletes itself when done) and hands its answer to `answered`.
    void run(TabbedWindow* sheetOn, std::function<void(int answer)> answered);

    // Told of every alert as it is shown.
    static inline std::function<void(SSHTmuxPreviewAlert&)> onShown;

  private:
    QPushButton* first_;
    QPushButton* second_;
};

}  // namespace Ombry
