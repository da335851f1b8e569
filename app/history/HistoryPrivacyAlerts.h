// What the History & Privacy panel's alerts share: the table lookup, an application-modal alert
// that deletes itself, an accessory view placed above the buttons, and work run off the main
// thread whose result comes back to it.
#pragma once

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "app/history/HistoryPrivacyPanel.h"
#include "app/widgets/AlertAccessory.h"

namespace Ombry::HistoryPrivacyAlerts {

inline QString localized(const char* english) {
    return QCoreApplication::translate(HistoryPrivacyPanel::Texts::table, english);
}

inline bool onMainThread() {
    return qApp && QThread::currentThread() == qApp->thread();
}

// An alert with its title and message; shown with show() so the main loop keeps running.
inline QMessageBox* makeAlert(const QString& title, const QString& message,
                              QMessageBox::Icon icon = QMessageBox::Information) {
    auto* alert = new QMessageBox(icon, title, title);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setInformativeText(message);
    alert->setTextFormat(Qt::PlainText);
    return alert;
}

// The same with an English title looked up.
inline QMessageBox* makeAlert(const char* title, const QString& message,
                              QMessageBox::Icon icon = QMessageBox::Information) {
    return makeAlert(localized(title), message, icon);
}

// Adds a button with the looked-up title; the first added is the default.
inline QPushButton* addButton(QMessageBox* alert, const char* title, QMessageBox::ButtonRole role) {
    auto* button = alert->addButton(localized(title), role);
    if (!alert->defaultButton()) alert->setDefaultButton(button);
    return button;
}

// Places the view between the message and the buttons.
inline void addAccessory(QMessageBox* alert, QWidget* view) {
    addAlertAccessory(*alert, view);
}

// Runs the work on a pool thread and hands its value, or what it threw, to done on the main
// thread.
template <typename Value>
void offMainThread(std::function<Value()> work,
                   std::function<void(std::shared_ptr<Value>, std::exception_ptr)> done) {
    QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done)] {
        std::shared_ptr<Value> value;
        std::exception_ptr error;
        try {
            value = std::make_shared<Value>(work());
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            qApp, [done, value, error] { done(value, error); }, Qt::QueuedConnection);
    });
}

// The same, handing nothing once the context (a main-thread object) went.
template <typename Value>
void offMainThread(QObject* context, std::function<Value()> work,
                   std::function<void(std::shared_ptr<Value>, std::exception_ptr)> done) {
    offMainThread<Value>(std::move(work),
                         [context = QPointer<QObject>(context), done = std::move(done)](
                             std::shared_ptr<Value> value, std::exception_ptr error) {
                             if (context) done(std::move(value), std::move(error));
                         });
}

}  // namespace Ombry::HistoryPrivacyAlerts
