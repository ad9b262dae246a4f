/*
 * Each failure is answered with a text, and success with an empty one. When the window was not on
 * screen before, the answer waits for whichever comes first, a presented frame or the timeout.
 */
#include "pickeropening.h"
#include "pickercontroller.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>
#include <utility>

namespace lumarquill
{
void openPickerAndAnswer(PickerController &picker, QQuickWindow *window, std::function<void(const QString &failure)> answer)
{
    if (!window) {
        answer(QStringLiteral("the quick picker's window could not be made"));
        return;
    }
    // Read before open(), because afterwards a window that has just come up looks the same as one
    // that was already showing.
    const bool onScreen = picker.isShown() && window->isVisible();
    picker.open(QString::fromLatin1(PickerController::fromCommand));
    if (!window->isVisible()) {
        answer(QStringLiteral("the quick picker's window did not show"));
        return;
    }
    if (onScreen) {
        answer({});
        return;
    }
    // The timer is the context of both ends: once it is gone, a late frame answers nothing.
    auto *wait = new QTimer(window);
    wait->setSingleShot(true);
    // Both connections hold their own copy of this lambda, so the flag is shared between them: a
    // timeout already due after a frame answers nothing more.
    auto finish = [wait, answer = std::move(answer), answered = std::make_shared<bool>(false)](const QString &failure) {
        if (std::exchange(*answered, true))
            return;
        wait->deleteLater();
        answer(failure);
    };
    // Presented on the render thread; answered on this one.
    QObject::connect(window, &QQuickWindow::frameSwapped, wait, [finish] { finish({}); }, Qt::QueuedConnection);
    QObject::connect(wait, &QTimer::timeout, wait, [finish] {
        finish(QStringLiteral("the quick picker did not appear within %1 seconds").arg(pickerFrameWaitMs / 1000));
    });
    wait->start(pickerFrameWaitMs);
}
}
