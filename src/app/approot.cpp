#include "approot.h"
#include "framelanguage.h"

#include "l10n/localecontroller.h"

#include <QQmlApplicationEngine>
#include <QUrl>

namespace lumarquill
{
AppRoot::AppRoot()
    : m_engine(std::make_unique<QQmlApplicationEngine>())
    // Created before the window loads: the saved choice is read from the event loop, and until then the frame
    // shows the system's language. A change of language only switches texts; the shared objects stay.
    , m_localeController(std::make_unique<LocaleController>())
    , m_frameLanguage(std::make_unique<FrameLanguage>(m_engine.get(), m_localeController.get()))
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
