#include "approot.h"
#include "framelanguage.h"
#include "guiclipboard.h"
#include "libraryactions.h"
#include "navigator.h"
#include "qmldialogs.h"
#include "qmlshared.h"

#include "l10n/localecontroller.h"
#include "store/promptstore.h"

#include <QQmlApplicationEngine>
#include <QUrl>

namespace lumarquill
{
namespace
{
void registerSharedTypes()
{
    static const bool registered = [] {
        qmlshared::registerType<PromptStore>("PromptStore");
        qmlshared::registerType<LibraryActions>("Library");
        qmlshared::registerType<QmlDialogs>("Dialogs");
        qmlshared::registerType<Navigator>("Navigator");
        return true;
    }();
    Q_UNUSED(registered);
}
}

AppRoot::AppRoot()
    : AppRoot(Options{})
{
}

AppRoot::AppRoot(Options options)
    : m_systemClipboard(options.clipboard ? nullptr : std::make_unique<GuiClipboard>())
    , m_routeLog(std::make_unique<RouteLogObserver>())
    , m_screenEvents(std::make_unique<ScreenEventObserver>())
    , m_engine(std::make_unique<QQmlApplicationEngine>())
    // Created before the window loads: the saved choice is read from the event loop, and until then the frame
    // shows the system's language. A change of language only switches texts; the shared objects stay.
    , m_localeController(std::make_unique<LocaleController>())
    , m_frameLanguage(std::make_unique<FrameLanguage>(m_engine.get(), m_localeController.get()))
    , m_navigator(std::make_unique<Navigator>())
    , m_dialogs(std::make_unique<QmlDialogs>())
{
    Clipboard *clipboard = options.clipboard ? options.clipboard : m_systemClipboard.get();
    m_store = std::make_unique<PromptStore>(PromptStore::Dependencies{.folders = options.folders, .clipboard = clipboard});
    m_library = std::make_unique<LibraryActions>(LibraryActions::Dependencies{
        .store = m_store.get(),
        .dialogs = m_dialogs.get(),
        .notices = m_dialogs.get(),
        .clipboard = clipboard,
        .isChinese = [this] { return m_frameLanguage->language() == QStringLiteral("zh"); },
    });
    // The route logger first, then the screen reporter: both hear every route in this order.
    m_navigator->addObserver(m_routeLog.get());
    m_navigator->addObserver(m_screenEvents.get());

    registerSharedTypes();
    qmlshared::provide(m_engine.get(), "PromptStore", m_store.get());
    qmlshared::provide(m_engine.get(), "Library", m_library.get());
    qmlshared::provide(m_engine.get(), "Dialogs", m_dialogs.get());
    qmlshared::provide(m_engine.get(), "Navigator", m_navigator.get());
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

AppRoot::~AppRoot()
{
    // The window goes first, so nothing on screen outlives the objects it shows.
    m_engine.reset();
}

bool AppRoot::show()
{
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Lumarquill/Main.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_navigator->push(QStringLiteral("/"));
    // The library fills in when the file has been read; the first frame does not wait for it.
    m_store->load();
    return true;
}
}
