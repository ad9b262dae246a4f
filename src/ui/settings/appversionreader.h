#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// The application's version for the settings page's version row: empty at first, then the version without its
// build number ("1.2.3" for "1.2.3+45"), read from the event loop. A reader destroyed before the value arrives
// (the page was left) drops it.
class AppVersionReader : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString version READ version NOTIFY versionChanged)

public:
    explicit AppVersionReader(QObject *parent = nullptr);

    [[nodiscard]] QString version() const { return m_version; }

Q_SIGNALS:
    void versionChanged();

private:
    void read();

    QString m_version;
};
}
