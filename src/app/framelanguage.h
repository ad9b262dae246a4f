#pragma once

#include "l10n/standardtranslations.h"
#include "l10n/uistrings.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QQmlEngine;

namespace lumarquill
{
class LocaleController;

// The language of the application frame: resolves the display language from the user's choice (or the system's
// languages while following the system) and, on every notification of the LocaleController, switches the QML
// Strings, Qt's own translations and the engine's UI language. Only texts change; the shared objects and the
// window stay as they are.
class FrameLanguage : public QObject
{
    Q_OBJECT

public:
    // Provides the engine's Strings and applies the current choice at once (the system language until the
    // saved choice has been read).
    FrameLanguage(QQmlEngine *engine, LocaleController *localeController, QObject *parent = nullptr);

    [[nodiscard]] QString language() const { return m_language; }
    [[nodiscard]] UiStrings *strings() const { return m_strings; }

    // Resolves the display language again and rebuilds the frame's texts if it differs.
    void apply();

Q_SIGNALS:
    void languageChanged(const QString &language);

private:
    QPointer<QQmlEngine> m_engine;
    QPointer<LocaleController> m_localeController;
    QPointer<UiStrings> m_strings;
    StandardTranslations m_standardTranslations;
    QString m_language;
};
}
