#include "appversionreader.h"

#include "platform/platform.h"

#include <QMetaObject>

namespace lumarquill
{
AppVersionReader::AppVersionReader(QObject *parent)
    : QObject(parent)
{
    // Queued on this object, so the read is dropped with it when the page goes first.
    QMetaObject::invokeMethod(this, &AppVersionReader::read, Qt::QueuedConnection);
}

void AppVersionReader::read()
{
    const QString version = Platform::instance().appVersion().current().version;
    if (version == m_version)
        return;
    m_version = version;
    Q_EMIT versionChanged();
}
}
