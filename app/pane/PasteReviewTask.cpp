// The paste review, at once or on a pool thread.
#include "app/pane/PasteReviewTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace Ombry {

using OmbryLibrary::PasteReview;

void reviewPaste(std::string text, bool riskWarnings, QObject* context, PasteReviewReady ready) {
    if (text.size() <= pasteReviewInlineBytes) {
        ready(std::make_shared<const PasteReview>(std::move(text), riskWarnings));
        return;
    }
    QThreadPool::globalInstance()->start([text = std::move(text), riskWarnings,
                                          context = QPointer<QObject>(context),
                                          ready = std::move(ready)]() mutable {
        auto review = std::make_shared<const PasteReview>(std::move(text), riskWarnings);
        // The context is looked at only on the main thread, where it is deleted.
        QMetaObject::invokeMethod(
            qApp,
            [review = std::move(review), context = std::move(context), ready = std::move(ready)] {
                if (context) ready(review);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace Ombry
