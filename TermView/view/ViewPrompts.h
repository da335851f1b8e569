// The questions a terminal view asks the user (modal, two buttons) and its beep. The view holds
// one; the default asks with a message box and beeps through the platform. Tests install one
// that records and answers.
#pragma once

#include <QString>

class QWidget;

namespace TermView {

class ViewPrompts {
  public:
    struct Question {
        QString message;
        QString informative;
        QString acceptButton;
        QString cancelButton;
        friend bool operator==(const Question&, const Question&) = default;
    };

    virtual ~ViewPrompts() = default;
    // True only when the accept button was chosen.
    virtual bool confirm(QWidget* parent, const Question& question);
    virtual void beep();
};

}  // namespace TermView
