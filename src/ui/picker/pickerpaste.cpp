#include "pickerpaste.h"

#include "l10n/texts.h"
#include "platform/globalshortcut.h"
#include "platform/nextturn.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

namespace lumarquill
{
PickerPaste::PickerPaste(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_enabled(settings().value(QString::fromLatin1(enabledKey)) == QStringLiteral("true"))
{
}

PickerPaste::~PickerPaste() = default;

SettingsStore &PickerPaste::settings() const
{
    return m_dependencies.settings ? *m_dependencies.settings : Platform::instance().settings();
}

void PickerPaste::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    settings().setValue(QString::fromLatin1(enabledKey), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    Q_EMIT changed();
}

bool PickerPaste::available() const
{
    return m_dependencies.paster && m_dependencies.paster->availability() == WindowPaster::Availability::Available;
}

QString PickerPaste::problem() const
{
    const bool chinese = m_dependencies.isChinese && m_dependencies.isChinese();
    if (!m_dependencies.paster)
        return Texts::get(TextId::PasteNotOnThisDisplay, chinese);
    switch (m_dependencies.paster->availability()) {
    case WindowPaster::Availability::Available:
        return {};
    case WindowPaster::Availability::Wayland:
        return Texts::get(TextId::PasteNotOnWayland, chinese);
    case WindowPaster::Availability::UnsupportedDisplay:
        break;
    }
    return Texts::get(TextId::PasteNotOnThisDisplay, chinese);
}

struct PickerPaste::Kept {
    std::unique_ptr<QMimeData> earlier;
    // A later paste took over what comes back: this one puts nothing back.
    bool cancelled = false;
};

std::shared_ptr<PickerPaste::Kept> PickerPaste::keepEarlier()
{
    auto kept = std::make_shared<Kept>();
    // A paste whose put-back is still due: what the clipboard held before it is what comes back, not its prompt.
    if (m_pending) {
        m_pending->cancelled = true;
        kept->earlier = std::move(m_pending->earlier);
    } else if (m_dependencies.clipboard) {
        kept->earlier = m_dependencies.clipboard->contents(Clipboard::Board::Clipboard);
    }
    m_pending = kept;
    return kept;
}

QCoro::Task<bool> PickerPaste::paste(QString text, std::shared_ptr<Kept> kept, GlobalShortcut::FocusedWindow returnTo)
{
    const QPointer<PickerPaste> self(this);
    // The window manager may hand the focus to another of our windows, or to none, as the picker goes.
    co_await pauseFor(std::chrono::milliseconds(focusSettleMs));
    if (!self)
        co_return false;
    const auto notPasted = [this, &kept] {
        if (m_pending == kept)
            m_pending.reset();
        return false;
    };
    if (m_dependencies.shortcut)
        m_dependencies.shortcut->restoreFocus(returnTo);
    WindowPaster *paster = m_dependencies.paster;
    // Only into that window itself: one that closed meanwhile leaves the focus to a third window, which gets
    // no keys meant for another.
    const bool backThere = returnTo.isOtherProgram() && m_dependencies.shortcut && m_dependencies.shortcut->hasFocus(returnTo);
    const std::optional<WindowPaster::Target> target = paster && backThere ? paster->focusedWindow() : std::nullopt;
    // No window to paste into, or one of ours (the picker opened from the library window): a copy it stays.
    if (!target)
        co_return notPasted();
    // xterm and rxvt paste the primary selection: for them it holds the prompt too, and gets its own back.
    auto earlierSelection = std::make_shared<std::unique_ptr<QMimeData>>();
    bool selection = false;
    if (pastesPrimarySelection(target->windowClass)) {
        *earlierSelection = m_dependencies.clipboard->contents(Clipboard::Board::Selection);
        selection = m_dependencies.clipboard->setSelectionText(text);
    }
    if (!paster->press(target->keys))
        co_return notPasted();
    QTimer::singleShot(putBackDelayMs, this, [this, text, selection, kept, earlierSelection] {
        if (selection)
            m_dependencies.clipboard->putBack(Clipboard::Board::Selection, std::move(*earlierSelection), text);
        if (kept->cancelled)
            return;
        if (m_pending == kept)
            m_pending.reset();
        m_dependencies.clipboard->putBack(Clipboard::Board::Clipboard, std::move(kept->earlier), text);
        Q_EMIT putBack();
    });
    co_return true;
}
}
