// An alert of the tmux preview: a message, an informative text and two buttons, answered 1000
// (the first) or 1001 (the second), run as a window-modal sheet on a tabbed window or, without
// one, application-modal. The first button answers Escape or Return as asked; the second answers
// no key. Its maker may be told when it shows (tests answer it by clicking). Main thread only.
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

    using Shown = std::function<void(SSHTmuxPreviewAlert&)>;
    // `shown` is told as the alert is shown (empty: nobody).
    SSHTmuxPreviewAlert(const QString& message, const QString& informative, const QString& first,
                        const QString& second, FirstKey firstKey, Shown shown = {});

    QPushButton* firstButton() const { return first_; }
    QPushButton* secondButton() const { return second_; }

    // Shows the alert (which deletes itself when done) and hands its answer to `answered`.
    void run(TabbedWindow* sheetOn, std::function<void(int answer)> answered);

  private:
    QPushButton* first_;
    QPushButton* second_;
    Shown shown_;
};

}  // namespace Ombry
