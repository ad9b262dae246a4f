/*
 * Turns the chosen locale and the system's preferred languages into one display language and, when
 * it differs from the last one, passes it to Qt's translations, the QML strings and the engine, in
 * that order.
 */
#include "framelanguage.h"

#include "l10n/displaylanguage.h"
#include "l10n/localecontroller.h"
#include "l10n/uistrings.h"
#include "platform/platform.h"

#include <QQmlEngine>

namespace lumarquill
{
FrameLanguage::FrameLanguage(QQmlEngine *engine, LocaleController *localeController, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_localeController(localeController)
    , m_strings(UiStrings::provide(engine, localeController))
{
    connect(localeController, &LocaleController::changed, this, &FrameLanguage::apply);
    apply();
}

void FrameLanguage::apply()
{
    const std::optional<AppLocale> chosen = m_localeController ? m_localeController->locale() : std::nullopt;
    const QString language = DisplayLanguage::resolve(chosen, Platform::instance().uiLanguages().preferred());
    // The stored language starts empty, so the constructor's call goes through for any non-empty
    // result; later notifications that resolve to the same language stop here.
    if (language == m_language)
        return;
    m_language = language;

    // Qt's catalogs first, so texts re-read on the Strings notification already come out translated.
    m_standardTranslations.setChinese(language == QStringLiteral("zh"));
    if (m_strings)
        m_strings->setLanguage(language);
    if (m_engine) {
        m_engine->setUiLanguage(language);
        m_engine->retranslate();
    }
    Q_EMIT languageChanged(language);
}
}
