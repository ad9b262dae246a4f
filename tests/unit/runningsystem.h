#pragma once

#include <QString>

// What the analytics report names the system the tests run on: the "platform" person property and
// PostHog's "$os".
#ifdef Q_OS_WIN
inline const QString runningPlatform = QStringLiteral("windows");
inline const QString runningOs = QStringLiteral("Windows");
#else
inline const QString runningPlatform = QStringLiteral("linux");
inline const QString runningOs = QStringLiteral("Linux");
#endif
