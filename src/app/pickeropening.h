#pragma once

#include <QString>

#include <functional>

class QQuickWindow;

namespace lumarquill
{
class PickerController;

// Opens the quick picker for a command (lumarquill --picker) and answers once the picker's window has put its
// first frame on screen: an empty failure then, otherwise why it did not open. A picker already on screen is
// answered at once. window: the picker's window, null when it could not be made.
void openPickerAndAnswer(PickerController &picker, QQuickWindow *window, std::function<void(const QString &failure)> answer);

// How long the first frame is waited for before the opening counts as failed.
inline constexpr int pickerFrameWaitMs = 5000;
}
