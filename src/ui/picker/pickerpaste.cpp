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
    // What comes back once the prompt was taken; null: the board was empty, and is emptied again.
    std::unique_ptr<QMimeData> earlier;
    // False for content marked secret: nothing comes back.
    bool restorable = true;
    // For a window that pastes the primary selection, which then holds a prompt too (selectionText).
    bool selection = false;
    std::unique_ptr<QMimeData> earlierSelection;
    bool selectionRestorable = true;
    QString selectionText;
    QString text;
    std::unique_ptr<PasteWatch> watch;
};

namespace
{
// What a board held, unless it was marked secret: that is not kept.
std::unique_ptr<QMimeData> keptUnlessSecret(std::unique_ptr<QMimeData> held, bool *restorable)
{
    *restorable = !held || !isMarkedSecret(*held);
    return *restorable ? std::move(held) : nullptr;
}
}

std::shared_ptr<PickerPaste::Kept> PickerPaste::keepEarlier()
{
    auto kept = std::make_shared<Kept>();
    std::unique_ptr<QMimeData> now = m_dependencies.clipboard ? m_dependencies.clipboard->contents(Clipboard::Board::Clipboard) : nullptr;
    // A paste whose put-back is still due: what the clipboard held before it is what comes back, not its prompt.
    // Unless something was copied in this program meanwhile, which another program's copy would have ended the
    // wait for: that is what the clipboard held last.
    if (m_pending && (m_pending->text.isEmpty() || (now && now->text() == m_pending->text))) {
        kept->earlier = std::move(m_pending->earlier);
        kept->restorable = m_pending->restorable;
    } else {
        kept->earlier = keptUnlessSecret(std::move(now), &kept->restorable);
    }
    if (m_pending) {
        // The same for the primary selection an earlier paste into xterm put its prompt on (put back only while it
        // still holds that prompt).
        kept->selection = m_pending->selection;
        kept->earlierSelection = std::move(m_pending->earlierSelection);
        kept->selectionRestorable = m_pending->selectionRestorable;
        kept->selectionText = m_pending->selectionText;
        m_pending->watch.reset();
    }
    m_pending = kept;
    return kept;
}

void PickerPaste::settle(const std::shared_ptr<Kept> &kept, bool taken)
{
    if (m_pending != kept)
        return;
    m_pending.reset();
    // Ends the watch, also when it is what tells.
    const std::unique_ptr<PasteWatch> watch = std::move(kept->watch);
    if (taken) {
        if (kept->selection && kept->selectionRestorable)
            m_dependencies.clipboard->putBack(Clipboard::Board::Selection, std::move(kept->earlierSelection), kept->selectionText);
        if (kept->restorable)
            m_dependencies.clipboard->putBack(Clipboard::Board::Clipboard, std::move(kept->earlier), kept->text);
    }
    kept->earlier.reset();
    kept->earlierSelection.reset();
    if (taken && kept->restorable)
        Q_EMIT putBack();
}

QCoro::Task<bool> PickerPaste::paste(QString text, std::shared_ptr<Kept> kept, GlobalShortcut::FocusedWindow returnTo)
{
    const QPointer<PickerPaste> self(this);
    // The window manager may hand the focus to another of our windows, or to none, as the picker goes.
    co_await pauseFor(std::chrono::milliseconds(focusSettleMs));
    if (!self)
        co_return false;
    const auto notPasted = [this, &kept] {
        settle(kept, false);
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
    kept->text = text;
    // xterm and rxvt paste the primary selection: for them it holds the prompt too, and gets its own back.
    if (pastesPrimarySelection(target->windowClass)) {
        // Unless an earlier paste's wait already kept what it held, which now holds that paste's prompt.
        if (!kept->selection) {
            kept->earlierSelection
                = keptUnlessSecret(m_dependencies.clipboard->contents(Clipboard::Board::Selection), &kept->selectionRestorable);
        }
        if (m_dependencies.clipboard->setSelectionText(text)) {
            kept->selection = true;
            kept->selectionText = text;
        }
    }
    // Watched before the keys go, so no read comes before the watch.
    const bool current = m_pending == kept;
    if (current) {
        const std::weak_ptr<Kept> weak = kept;
        kept->watch = paster->watchPaste(text, [self, weak](PasteWatch::Outcome outcome) {
            if (const std::shared_ptr<Kept> watched = weak.lock(); watched && self)
                self->settle(watched, outcome == PasteWatch::Outcome::Taken);
        });
    }
    if (!paster->press(target->keys))
        co_return notPasted();
    if (current && !kept->watch) {
        // No telling when the window reads it: the prompt stays, as after a copy.
        settle(kept, false);
    } else if (current) {
        const std::weak_ptr<Kept> weak = kept;
        QTimer::singleShot(m_dependencies.takeLimit, this, [this, weak] {
            if (const std::shared_ptr<Kept> waiting = weak.lock())
                settle(waiting, false);
        });
    }
    co_return true;
}
}
