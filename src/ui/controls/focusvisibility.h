#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace lumarquill
{
// Whether the focus ring shows: while the person works with the keyboard, from the first key press that moves
// or presses something to the next mouse press or touch. The ring then stays on the control that keeps the
// focus when a menu or dialog closes, which Qt's own visualFocus forgets (it counts only a Tab that gave the focus).
class FocusVisibility : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool keyboard READ keyboard NOTIFY keyboardChanged)

public:
    // One for the application, watching its input; QML's factory hands it out with C++ ownership.
    static FocusVisibility *instance();
    static FocusVisibility *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] bool keyboard() const { return m_keyboard; }
    void setKeyboard(bool keyboard);

Q_SIGNALS:
    void keyboardChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusVisibility(QObject *parent);

    bool m_keyboard = false;
};
}
