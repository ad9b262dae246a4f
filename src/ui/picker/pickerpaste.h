#pragma once

#include "platform/clipboard.h"
#include "platform/globalshortcut.h"
#include "platform/windowpaster.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace lumarquill
{
class SettingsStore;

// The picker's paste into the window that had the focus before it opened (opt-in): what the clipboard held is
// kept before the prompt goes there, the focus goes back, the window's paste keys are pressed, and a moment
// later the clipboard gets its earlier content back.
class PickerPaste : public QObject
{
    Q_OBJECT

    // The person's choice, saved; off until chosen.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // Whether this desktop lets the application paste into other windows at all.
    Q_PROPERTY(bool available READ available CONSTANT)
    // Why it cannot, in the current language (bind together with Strings.language); empty where it can.
    Q_PROPERTY(QString problem READ problem NOTIFY changed)

public:
    static constexpr auto enabledKey = "picker.pasteIntoPreviousWindow";
    // Long enough for the window pasted into to have asked for the clipboard's text.
    static constexpr int putBackDelayMs = 1000;
    // For the window manager to hand the focus on once the picker's window is gone.
    static constexpr int focusSettleMs = 20;

    struct Dependencies {
        Clipboard *clipboard = nullptr;
        WindowPaster *paster = nullptr; // none: never pastes
        GlobalShortcut *shortcut = nullptr; // gives the focus back; may be null
        SettingsStore *settings = nullptr; // the platform's store when null
        std::function<bool()> isChinese;
    };

    explicit PickerPaste(Dependencies dependencies, QObject *parent = nullptr);
    ~PickerPaste() override;

    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool available() const;
    [[nodiscard]] QString problem() const;
    // Chosen and possible: a copy from the picker pastes.
    [[nodiscard]] bool wanted() const { return m_enabled && available(); }

    // What one paste will put back on the clipboard.
    struct Kept;
    // Before the prompt goes on the clipboard: keeps what it holds, for the paste that follows.
    [[nodiscard]] std::shared_ptr<Kept> keepEarlier();
    // Once the picker is out of sight: gives the focus back to returnTo, the window the picker was opened over,
    // and presses the paste keys of the window that has it. True when they were pressed; false leaves the prompt
    // on the clipboard, as a plain copy does, and so does a returnTo that is not another program's window.
    QCoro::Task<bool> paste(QString text, std::shared_ptr<Kept> kept, GlobalShortcut::FocusedWindow returnTo);

Q_SIGNALS:
    void changed();
    // The clipboard holds its earlier content again (or kept the newer one copied meanwhile).
    void putBack();

private:
    [[nodiscard]] SettingsStore &settings() const;

    Dependencies m_dependencies;
    bool m_enabled = false;
    // The newest paste whose put-back is still due, under way or waiting.
    std::shared_ptr<Kept> m_pending;
};
}
