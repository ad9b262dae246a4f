/*
 * Supplies QML with display texts in the current language, held as one localization value that
 * starts as English. The root calls provide() before QML loads, and create() later finds that
 * instance among the engine's children. setLanguage() swaps the value and signals, which makes
 * bindings read their texts again. Most composed texts pass the current language flag to the
 * shared Texts functions, so they keep no state here.
 */
#include "l10n/uistrings.h"

#include "model/templatevariables.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>

namespace lumarquill
{
UiStrings::UiStrings(LocaleController *localeController, QObject *parent)
    : QObject(parent)
    , m_localeController(localeController)
{
}

UiStrings *UiStrings::provide(QQmlEngine *engine, LocaleController *localeController)
{
    auto *strings = new UiStrings(localeController, engine);
    // The engine must not delete it as a JavaScript-owned singleton; it goes with the engine as its child.
    QJSEngine::setObjectOwnership(strings, QJSEngine::CppOwnership);
    return strings;
}

UiStrings *UiStrings::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    if (qmlEngine) {
        // Direct children are enough, because provide() makes the instance a child of the engine
        // itself.
        if (auto *provided = qmlEngine->findChild<UiStrings *>(QString(), Qt::FindDirectChildrenOnly))
            return provided;
    }
    // This instance has no locale controller, so localeController() returns null on it.
    return new UiStrings(nullptr);
}

void UiStrings::setLanguage(const QString &language)
{
    const AppLocalizations next = AppLocalizations::forLanguage(language);
    if (next == m_localizations)
        return;
    // Stored before the signal, since bindings read the texts again while it is being emitted.
    m_localizations = next;
    Q_EMIT languageChanged();
}

QString UiStrings::pager(int count, int page, int totalPages) const
{
    return Texts::pager(count, page, totalPages, isChinese());
}

QString UiStrings::deleteMessage(const QString &title) const
{
    return Texts::deleteMessage(title, isChinese());
}

QString UiStrings::newVersionMessage(const QString &version) const
{
    return m_localizations.newVersionMessage(version);
}

QString UiStrings::exportedNotice(const QString &filePath) const
{
    return Texts::exportedNotice(filePath, isChinese());
}

QString UiStrings::exportFailed(const QString &error) const
{
    return Texts::exportFailed(error, isChinese());
}

QString UiStrings::fillVariablesMessage(const QString &name) const
{
    return Texts::fillVariablesMessage(name, isChinese());
}

QString UiStrings::pickerCount(int count) const
{
    return Texts::pickerCount(count, isChinese());
}

QString UiStrings::pastedSummary(int characters) const
{
    return Texts::pastedSummary(characters, isChinese());
}

QString UiStrings::placeholderHint(const QString &content) const
{
    // Only the first lookalike is named, so a second one shows up once the first is corrected.
    const QString lookalike = firstLookalikePlaceholder(content);
    return lookalike.isEmpty() ? QString() : Texts::lookalikePlaceholderHint(lookalike, isChinese());
}

QString UiStrings::recentValuesFor(const QString &name) const
{
    return Texts::recentValuesFor(name, isChinese());
}

QString UiStrings::standardText(const QString &context, const QString &source) const
{
    // Looks in the application's installed translators, not in m_localizations, so those must be
    // switched before languageChanged is emitted. The temporary UTF-8 arrays live until the call
    // returns.
    return QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
}

QString UiStrings::firstRunHint(const QString &pickerShortcut) const
{
    return Texts::firstRunHint(pickerShortcut, isChinese());
}
}
