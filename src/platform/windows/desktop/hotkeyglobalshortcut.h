#pragma once

#include "platform/globalshortcut.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <optional>

namespace lumarquill
{
// A Windows global shortcut: the combination is registered with RegisterHotKey for this thread, which then
// receives WM_HOTKEY whatever program has the focus. A combination another program registered first is refused
// by the system, which is how HeldElsewhere is told.
class HotkeyGlobalShortcut : public GlobalShortcut, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit HotkeyGlobalShortcut(QObject *parent = nullptr);
    ~HotkeyGlobalShortcut() override;

    [[nodiscard]] Availability availability() const override { return Availability::Available; }
    Outcome bind(const QString &sequence) override;
    [[nodiscard]] FocusedWindow focusedWindow() const override;
    void restoreFocus(const FocusedWindow &window) override;
    [[nodiscard]] bool hasFocus(const FocusedWindow &window) const override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    struct Combination {
        std::uint32_t modifiers = 0; // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN
        std::uint32_t virtualKey = 0;
    };
    // The RegisterHotKey form of one combination in Qt's portable text ("Ctrl+Alt+P"), or nothing for a key
    // Windows has no fixed virtual key for.
    [[nodiscard]] static std::optional<Combination> combinationFor(const QString &sequence);

private:
    bool registerCombination(const Combination &combination);
    void unregisterCombination();

    std::optional<Combination> m_bound;
};
}
