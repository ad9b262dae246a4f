#include "approot.h"

#include <QQmlApplicationEngine>
#include <QUrl>

namespace lumarquill
{
AppRoot::AppRoot()
    : m_engine(std::make_unique<QQmlApplicationEngine>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

AppRoot::~AppRoot() = default;

bool AppRoot::show()
{
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Lumarquill/Main.qml")));
    return !m_engine->rootObjects().isEmpty();
}
}
