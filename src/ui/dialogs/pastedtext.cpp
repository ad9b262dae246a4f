/*
 * Holds an oversized paste outside its field and keeps the store's read-ahead in step with it.
 * Both paste calls go through hold(), which starts a read-ahead; drop() cancels it unless handOn()
 * has passed the text on.
 */
#include "pastedtext.h"

#include "store/promptstore.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lumarquill
{
PastedText::~PastedText()
{
    drop();
}

QObject *PastedText::store() const
{
    return m_store;
}

void PastedText::setStore(QObject *store)
{
    auto *promptStore = qobject_cast<PromptStore *>(store);
    if (promptStore == m_store)
        return;
    // Must come before the store changes, since the old store has the read-ahead to cancel.
    drop();
    m_store = promptStore;
    if (m_store && m_held)
        m_store->readAheadForImport(m_text);
    emit storeChanged();
}

bool PastedText::take(const QString &before, const QString &after)
{
    return hold(QGuiApplication::clipboard()->text(), before, after);
}

bool PastedText::takeSelection(const QString &before, const QString &after)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() && hold(clipboard->text(QClipboard::Selection), before, after);
}

bool PastedText::hold(const QString &pasted, const QString &before, const QString &after)
{
    // The field's whole resulting text counts, so 200 characters pasted among 262,000 are held
    // too, as 262,200 is over 262,144.
    if (before.size() + pasted.size() + after.size() <= largeLength)
        return false;
    drop();
    m_text = before.isEmpty() && after.isEmpty() ? pasted : before + pasted + after;
    m_before = before;
    m_after = after;
    m_held = true;
    if (m_store)
        m_store->readAheadForImport(m_text);
    emit changed();
    return true;
}

QVariant PastedText::handOn()
{
    // The text stays held until clear() or another large paste.
    m_handedOn = true;
    return QVariant(m_text);
}

QString PastedText::clear()
{
    if (!m_held)
        return {};
    // drop() names the read-ahead by m_text, so it runs before the text is cleared. pastedAt()
    // gives 0 after this, so callers read it first.
    drop();
    const QString around = m_before + m_after;
    m_text.clear();
    m_before.clear();
    m_after.clear();
    m_held = false;
    emit changed();
    return around;
}

void PastedText::drop()
{
    if (m_store && m_held && !m_handedOn)
        m_store->dropReadAhead(m_text);
    // Reset so that the next text held is cancelled as usual.
    m_handedOn = false;
}
}
