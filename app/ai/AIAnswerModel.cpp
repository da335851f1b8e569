/*
 * Holds an answer panel's state as plain values and announces each later change with one changed()
 * signal.
 */
#include "app/ai/AIAnswerModel.h"

namespace Ombry {

AIAnswerModel::AIAnswerModel(std::string title, OmbryLibrary::AIContextPreview preview)
    : title_(std::move(title)), preview_(std::move(preview)) {}

void AIAnswerModel::setStatus(std::optional<std::string> status) {
    status_ = std::move(status);
    Q_EMIT changed();
}

void AIAnswerModel::show(Answer answer) {
    status_.reset();
    text_ = std::move(answer.text);
    command_ = std::move(answer.command);
    // A risk that comes without a command is dropped, so risk_ never stands alone.
    risk_ = command_ ? std::move(answer.risk) : std::nullopt;
    onInsert_ = std::move(answer.onInsert);
    Q_EMIT changed();
}

}  // namespace Ombry
