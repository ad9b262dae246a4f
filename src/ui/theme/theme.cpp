#include "theme/theme.h"

#include "platform/desktop/colorschemewatch.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"
#include "theme/materialscheme.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace lumarquill
{
namespace
{
const QString themeKey = QStringLiteral("theme");

QQmlPropertyMap *schemeMap(const std::vector<theme::ColorRole> &roles, QObject *parent)
{
    auto *map = new QQmlPropertyMap(parent);
    for (const theme::ColorRole &role : roles)
        map->insert(QString::fromLatin1(role.name.data(), static_cast<qsizetype>(role.name.size())), QColor::fromRgba(role.argb));
    map->freeze();
    return map;
}

bool knownChoice(const QString &choice)
{
    return choice == QStringLiteral("system") || choice == QStringLiteral("light") || choice == QStringLiteral("dark");
}
}

Theme::Theme(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_settings(dependencies.settings)
    , m_ownDesktop(dependencies.desktop ? nullptr : watchDesktopColorScheme())
    , m_desktop(dependencies.desktop ? dependencies.desktop : m_ownDesktop.get())
    , m_lightColors(schemeMap(theme::lightTonalSpotScheme(seed().rgba()), this))
    , m_darkColors(schemeMap(theme::darkTonalSpotScheme(seed().rgba()), this))
{
    // Read before the first window shows, so a dark choice never starts light.
    const std::optional<QString> saved = settings().value(themeKey);
    if (saved && knownChoice(*saved))
        m_choice = *saved;
    connect(m_desktop, &DesktopColorScheme::preferenceChanged, this, &Theme::follow);
    follow();
}

Theme::~Theme() = default;

Theme *Theme::instance()
{
    static Theme *theme = new Theme(Dependencies {}, QCoreApplication::instance());
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

bool Theme::choose(const QString &choice)
{
    if (!knownChoice(choice))
        return false;
    settings().setValue(themeKey, choice);
    if (choice != m_choice) {
        m_choice = choice;
        Q_EMIT choiceChanged();
    }
    follow();
    return true;
}

void Theme::follow()
{
    const bool dark = m_choice == QStringLiteral("dark")
        || (m_choice == QStringLiteral("system") && m_desktop->preference() == DesktopColorScheme::Preference::Dark);
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}

// The frame's own colours: in the light theme a faint blue-grey window under white cards; in the dark theme the
// scheme's surfaces, the cards a step above the window and the fields a step above the cards.
QColor Theme::windowBackground() const
{
    return m_dark ? role(QStringLiteral("surface")) : QColor(0xF8, 0xFA, 0xFD);
}

QColor Theme::cardBackground() const
{
    return m_dark ? role(QStringLiteral("surfaceContainer")) : QColor(Qt::white);
}

QColor Theme::fieldBackground() const
{
    return m_dark ? role(QStringLiteral("surfaceContainerHighest")) : QColor(Qt::white);
}

QColor Theme::outline() const
{
    return m_dark ? role(QStringLiteral("outlineVariant")) : QColor(0xE6, 0xEC, 0xF2);
}

// Black as the icons are drawn in the light theme; the dark theme's text colour, which black would vanish against.
QColor Theme::iconColor() const
{
    return m_dark ? role(QStringLiteral("onSurface")) : QColor(Qt::black);
}

QColor Theme::role(const QString &name) const
{
    return colors()->value(name).value<QColor>();
}

SettingsStore &Theme::settings() const
{
    return m_settings ? *m_settings : Platform::instance().settings();
}
}
