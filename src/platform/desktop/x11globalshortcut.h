#pragma once

#include "platform/globalshortcut.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace lumarquill
{
// An X11 global shortcut: the key is grabbed on the root window, once for each combination of the NumLock and
// CapsLock modifiers so the shortcut works whichever of them is on. A grab refused with BadAccess means
// another client holds the combination.
class X11GlobalShortcut : public GlobalShortcut, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // The connection and root window of the running application (the xcb platform).
    X11GlobalShortcut(xcb_connection_t *connection, std::uint32_t rootWindow, QObject *parent = nullptr);
    ~X11GlobalShortcut() override;

    [[nodiscard]] Availability availability() const override { return Availability::Available; }
    Outcome bind(const QString &sequence) override;
    [[nodiscard]] FocusedWindow focusedWindow() const override;
    void restoreFocus(const FocusedWindow &window) override;
    [[nodiscard]] bool hasFocus(const FocusedWindow &window) const override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The X keysym of a Qt key (Qt::Key), or nothing for a key X has no fixed symbol for.
    [[nodiscard]] static std::optional<std::uint32_t> keysymFor(int qtKey);
    // The X modifier mask of Qt's keyboard modifiers.
    [[nodiscard]] static std::uint16_t modifierMaskFor(Qt::KeyboardModifiers modifiers);

private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    [[nodiscard]] QList<std::uint8_t> keycodesFor(std::uint32_t keysym) const;
    enum class GrabResult { Grabbed, HeldElsewhere, Failed };
    // Grabs every lock variant of one key; nothing is left grabbed when any is refused.
    GrabResult grab(const Grab &grab);
    void ungrab(const Grab &grab);
    // The child of the root that window lies in (a program's top-level or its window manager's frame); none
    // for a window that is gone.
    [[nodiscard]] std::uint32_t topLevelOf(std::uint32_t window) const;

    xcb_connection_t *m_connection;
    std::uint32_t m_root;
    QList<Grab> m_grabs;
};
}
