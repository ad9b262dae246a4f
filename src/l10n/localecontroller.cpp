#include "l10n/localecontroller.h"

#include "l10n/l10nlogging.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"

#include <QMetaObject>

using namespace Qt::StringLiterals;

namespace lumarquill
{
LocaleController::LocaleController(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    QMetaObject::invokeMethod(this, &LocaleController::loadSavedLocale, Qt::QueuedConnection);
}

QString LocaleController::localeText() const
{
    return m_locale ? m_locale->toText() : QString();
}

QString LocaleController::choice() const
{
    if (!m_locale)
        return u"system"_s;
    if (m_locale->languageCode == u"en"_s || m_locale->languageCode == u"zh"_s)
        return m_locale->languageCode;
    return u"other"_s;
}

void LocaleController::setLocale(const std::optional<AppLocale> &locale)
{
    m_locale = locale;
    if (!m_loaded)
        m_setBeforeLoad = true;
    // Each call stores its own value, in call order, so the last choice is the one that stays on disk.
    QMetaObject::invokeMethod(
        this, [this, locale] { store(locale); }, Qt::QueuedConnection);
}

bool LocaleController::setChoice(const QString &choice)
{
    if (choice == u"system"_s) {
        setLocale(std::nullopt);
        return true;
    }
    if (choice == u"en"_s || choice == u"zh"_s) {
        setLocale(AppLocale { choice, std::nullopt });
        return true;
    }
    qCWarning(lcL10n) << "Ignoring unknown language choice" << choice;
    return false;
}

void LocaleController::loadSavedLocale()
{
    // A choice made before the saved one was read is newer; keep it (its own write is queued behind us).
    if (!m_setBeforeLoad) {
        const std::optional<QString> saved = settings().value(settingsKey.toString());
        m_locale = saved ? std::optional(AppLocale::fromText(*saved)) : std::nullopt;
    }
    m_loaded = true;
    Q_EMIT changed();
}

void LocaleController::store(const std::optional<AppLocale> &locale)
{
    const QString key = settingsKey.toString();
    const bool written = locale ? settings().setValue(key, locale->toText()) : settings().remove(key);
    // The choice is already in effect in memory; the window follows it even if it could not be kept for the
    // next start.
    if (!written)
        qCWarning(lcL10n) << "Could not store the language choice" << (locale ? locale->toText() : u"(follow system)"_s);
    Q_EMIT changed();
}

SettingsStore &LocaleController::settings() const
{
    return m_store ? *m_store : Platform::instance().settings();
}
}
