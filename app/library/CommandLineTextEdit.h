// The command-line editor's text view: plain text only, with a UTF-8 size limit enforced before
// any text enters, whether typed, pasted, dropped or committed by an input method. A refused
// edit leaves the text as it was and calls onRefused.
#pragma once

#include <QPlainTextEdit>
#include <cstddef>
#include <functional>

namespace Ombry {

class CommandLineTextEdit final : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit CommandLineTextEdit(std::size_t maximumBytes, QWidget* parent = nullptr);

    // Whether replacing the selection with the text keeps the whole within the limit.
    bool admits(const QString& replacement) const;
    std::function<void()> onRefused;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

  private:
    bool admitOrRefuse(const QString& replacement);
    std::size_t maximumBytes_;
};

}  // namespace Ombry
