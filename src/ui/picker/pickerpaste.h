#pragma once

#include "platform/clipboard.h"
#include "platform/globalshortcut.h"
#include "platform/windowpaster.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace lumarquill
{
class SettingsStore;

// The picker's paste into the window that had the focus before it opened (opt-in): what the clipboard held is
// kept before the prompt goes there, the focus goes back, the window's paste keys are pressed, and once that
// window has read the prompt the clipboard gets its earlier content back. Never earlier: a slow window would
// paste the earlier content. Content marked secret is not kept, and is never put back; where the read cannot be
// known, when another program copies first, or when the window reads nothing within takeLimit, the prompt stays
// and the earlier content is let go.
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
    // Long enough for a remote desktop, a virtual machine's viewer or a busy program to ask for the text.
    static constexpr std::chrono::milliseconds takeLimit = std::chrono::minutes(1);
    // For the window manager to hand the focus on once the picker's window is gone.
    static constexpr int focusSettleMs = 20;

    struct Dependencies {
        Clipboard *clipboard = nullptr;
        WindowPaster *paster = nullptr; // none: never pastes
        GlobalShortcut *shortcut = nullptr; // gives the focus back and tells whether it got there; none: never pastes
        SettingsStore *settings = nullptr; // the platform's store when null
        std::function<bool()> isChinese;
        std::chrono::milliseconds takeLimit = PickerPaste::takeLimit;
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
    // The window took the prompt, and the clipboard holds its earlier content again (or kept the newer one
    // copied meanwhile). Not for content marked secret, which stays gone.
    void putBack();

private:
    [[nodiscard]] SettingsStore &settings() const;
    // Ends a paste's wait: puts back what it kept (when taken) and lets go of it. Nothing for a paste a later
    // one took over.
    void settle(const std::shared_ptr<Kept> &kept, bool taken);

    Dependencies m_dependencies;
    bool m_enabled = false;
    // The newest paste whose put-back is still due: under way, or waiting for its window to take the prompt.
    std::shared_ptr<Kept> m_pending;
};
}
