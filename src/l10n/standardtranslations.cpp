/*
 * Switches Qt's own Chinese catalogs on and off for the whole application. The first switch to
 * Chinese loads them into translators owned here; later switches install or remove those same
 * objects without reading files again.
 */
#include "l10n/standardtranslations.h"

#include "l10n/l10nlogging.h"

#include <QCoreApplication>
#include <QLibraryInfo>

using namespace Qt::StringLiterals;

namespace lumarquill
{
StandardTranslations::StandardTranslations(QString folder)
    : m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder))
{
}

// Each QTranslator takes itself out of the application when it is destroyed.
StandardTranslations::~StandardTranslations() = default;

void StandardTranslations::setChinese(bool chinese)
{
    // The state starts as false, so a first call with false ends here without touching the disk.
    if (chinese == m_chinese)
        return;
    m_chinese = chinese;
    if (chinese)
        loadOnce();
    for (const auto &translator : m_translators) {
        if (chinese)
            QCoreApplication::installTranslator(translator.get());
        else
            QCoreApplication::removeTranslator(translator.get());
    }
}

QStringList StandardTranslations::loadedCatalogs() const
{
    QStringList names;
    for (const auto &translator : m_translators)
        names << translator->filePath();
    return names;
}

void StandardTranslations::loadOnce()
{
    if (m_loadAttempted)
        return;
    // Set before the loop, so a missing catalog is neither looked for nor reported again on a
    // later switch to Chinese.
    m_loadAttempted = true;
    // The window's Chinese texts are simplified Chinese in every region, so the toolkit's texts are too.
    for (const QString &catalog : catalogs) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(catalog + u"_zh_CN"_s, m_folder))
            m_translators.push_back(std::move(translator));
        else
            qCWarning(lcL10n) << "Qt's Chinese translations are missing:" << catalog << "in" << m_folder;
    }
}
}
