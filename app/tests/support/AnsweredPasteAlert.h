// The production paste question answered without a person: what the alert said, and the
// button chosen by title, or Return pressed on the alert when no title is given.
#pragma once

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include "app/remote/ProductionPasteGuard.h"

namespace Ombry::Testing {

// The alert as its presenter saw it; the presenter answers with the button titled `answer`, or
// presses Return on the alert when `answer` is empty. The presenter must not outlive it.
struct AnsweredAlert {
    explicit AnsweredAlert(QString answer) : answer_(std::move(answer)) {}
    AnsweredAlert(const AnsweredAlert&) = delete;
    AnsweredAlert& operator=(const AnsweredAlert&) = delete;

    Ombry::ProductionPasteGuard::Presenter presenter() {
        return [this, answer = answer_](QMessageBox& alert) {
            ++shown;
            text = alert.text();
            informative = alert.informativeText();
            for (auto* button : alert.buttons()) titles << button->text();
            titles.sort();
            if (alert.defaultButton()) defaultTitle = alert.defaultButton()->text();
            if (answer.isEmpty()) {
                QTest::keyClick(&alert, Qt::Key_Return);
                return alert.clickedButton();
            }
            for (auto* button : alert.buttons())
                if (button->text() == answer) return button;
            return static_cast<QAbstractButton*>(nullptr);
        };
    }

    int shown = 0;
    QString text, informative, defaultTitle;
    QStringList titles;  // sorted: the platform's button box orders them

  private:
    QString answer_;
};

}  // namespace Ombry::Testing
