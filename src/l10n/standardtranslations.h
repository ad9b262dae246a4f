#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

namespace lumarquill
{
// Qt's own packaged Chinese translations (qtbase, qtdeclarative): the toolkit's standard texts, such as the
// "Cut", "Copy", "Paste" and "Select All" entries of a text field, in Chinese while Chinese shows. Installed
// into the application for Chinese, removed again for English.
class StandardTranslations
{
public:
    // Looks for the catalogs in the given folder; empty means Qt's own translations folder.
    explicit StandardTranslations(QString folder = QString());
    ~StandardTranslations();
    StandardTranslations(const StandardTranslations &) = delete;
    StandardTranslations &operator=(const StandardTranslations &) = delete;

    // Installs (Chinese) or removes (English) the translators. The catalogs are read the first time Chinese shows;
    // a missing catalog leaves those texts in English and is reported once on the developer console.
    void setChinese(bool chinese);

    [[nodiscard]] bool isChinese() const { return m_chinese; }
    // The catalogs that were found and are installed while Chinese shows.
    [[nodiscard]] QStringList loadedCatalogs() const;

    static inline const QStringList catalogs { QStringLiteral("qtbase"), QStringLiteral("qtdeclarative") };

private:
    void loadOnce();

    QString m_folder;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    bool m_loadAttempted = false;
    bool m_chinese = false;
};
}
