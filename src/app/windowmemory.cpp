/*
 * Carries the main window's rectangle, maximised state and screen name from one run to the next
 * through three settings keys. place() reads them, has windowgeometry::place() fit them to the
 * connected screens, applies the result and connects the window's change signals to track(). From
 * then on track() refreshes m_normalGeometry and m_maximized, and save() writes both with the
 * window's current screen. So place() or restoreAndShow() has to come first, and save() while the
 * window still exists, since the QPointer is null afterwards.
 */
#include "windowmemory.h"
#include "windowgeometry.h"

#include "platform/settingsstore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace lumarquill
{
namespace
{
const QString geometryKey = QStringLiteral("window.geometry");
const QString maximizedKey = QStringLiteral("window.maximized");
const QString screenKey = QStringLiteral("window.screen");
}

WindowMemory::WindowMemory(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
}

void WindowMemory::restoreAndShow(QWindow *window)
{
    place(window);
    if (m_maximized)
        window->showMaximized();
    else
        window->show();
}

void WindowMemory::place(QWindow *window)
{
    m_window = window;
    QList<windowgeometry::ScreenArea> screens;
    // The primary screen goes in first, since windowgeometry::place() falls back to the first
    // entry when the saved screen is not in the list.
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.append({primary->name(), primary->availableGeometry()});
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append({screen->name(), screen->availableGeometry()});
    }

    std::optional<windowgeometry::Saved> saved;
    if (const std::optional<QString> text = m_settings.value(geometryKey)) {
        // Text that does not parse, such as "10,20,0,600" with its zero width, leaves saved empty,
        // so the stored maximised state and screen are ignored too.
        if (const std::optional<QRect> rect = windowgeometry::rectFromText(*text)) {
            saved = windowgeometry::Saved{.geometry = *rect,
                                          .maximized = m_settings.value(maximizedKey) == QStringLiteral("true"),
                                          .screen = m_settings.value(screenKey).value_or(QString())};
        }
    }
    // The size the window's own declaration asks for is the first window's wish.
    const windowgeometry::Placement placement = windowgeometry::place(screens, saved, window->size(), window->minimumSize());

    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == placement.screen)
            window->setScreen(screen);
    }
    window->setMinimumSize(placement.minimumSize);
    window->setGeometry(placement.geometry);
    // Kept from here on, so that save() has values to write even if the window is never shown.
    m_normalGeometry = placement.geometry;
    m_maximized = placement.maximized;

    connect(window, &QWindow::xChanged, this, &WindowMemory::track);
    connect(window, &QWindow::yChanged, this, &WindowMemory::track);
    connect(window, &QWindow::widthChanged, this, &WindowMemory::track);
    connect(window, &QWindow::heightChanged, this, &WindowMemory::track);
    connect(window, &QWindow::windowStateChanged, this, &WindowMemory::track);
    // A window shown later by a plain show() comes up maximised too.
    if (placement.maximized)
        window->setWindowStates(Qt::WindowMaximized);
}

void WindowMemory::track()
{
    // Changes to a hidden window are skipped, so the last values stand.
    if (!m_window || !m_window->isVisible())
        return;
    const Qt::WindowStates states = m_window->windowStates();
    // A minimised window keeps the state it had before; a maximised or full-screen one keeps its normal rectangle.
    if (states & Qt::WindowMinimized)
        return;
    m_maximized = states & Qt::WindowMaximized;
    if (!(states & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_normalGeometry = m_window->geometry();
}

void WindowMemory::save()
{
    // Without a placed window, or with an empty rectangle, the earlier settings stay untouched.
    if (!m_window || !m_normalGeometry.isValid())
        return;
    QString screen;
    if (QScreen *current = m_window->screen())
        screen = current->name();
    // Failures to write are not worth a word: the next start simply opens the window fitted anew.
    m_settings.setValue(geometryKey, windowgeometry::toText(m_normalGeometry));
    m_settings.setValue(maximizedKey, m_maximized ? QStringLiteral("true") : QStringLiteral("false"));
    m_settings.setValue(screenKey, screen);
}
}
