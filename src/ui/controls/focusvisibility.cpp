/*
 * Tracks whether the last telling input came from the keyboard or from a pointer, by filtering the
 * events of the whole application. eventFilter sorts the events and setKeyboard stores the outcome
 * and signals it. C++ and QML share the one object that instance() makes.
 */
#include "focusvisibility.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QKeyEvent>

namespace lumarquill
{
namespace
{
// Keys that move the focus or press what has it; typing text into a field does not bring the ring back.
bool navigates(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Menu:
        return true;
    default:
        // Ctrl+C counts, for example, while a plain letter does not.
        return (event->modifiers() & Qt::ControlModifier) != 0;
    }
}
}

FocusVisibility::FocusVisibility(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

FocusVisibility *FocusVisibility::instance()
{
    // Made on the first call and owned by the application object, which must therefore exist by
    // then.
    static FocusVisibility *visibility = new FocusVisibility(QCoreApplication::instance());
    return visibility;
}

FocusVisibility *FocusVisibility::create(QQmlEngine *, QJSEngine *)
{
    FocusVisibility *visibility = instance();
    // Keeps the QML engine from deleting an object that C++ code still reaches through instance().
    QJSEngine::setObjectOwnership(visibility, QJSEngine::CppOwnership);
    return visibility;
}

void FocusVisibility::setKeyboard(bool keyboard)
{
    // The filter can see many key presses in a row; only a real change is signalled.
    if (keyboard == m_keyboard)
        return;
    m_keyboard = keyboard;
    Q_EMIT keyboardChanged();
}

bool FocusVisibility::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (navigates(static_cast<QKeyEvent *>(event)))
            setKeyboard(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        setKeyboard(false);
        break;
    default:
        break;
    }
    // The base class returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}
}
