#pragma once

#include "platform/desktopcolorscheme.h"

#include <QColor>
#include <QObject>
#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace lumarquill
{
class SettingsStore;

// The window's Material 3 theme, light or dark: colour roles generated from the seed colour, plus the settings of
// the frame (window background, card and field backgrounds and outlines, radii). The person chooses light, dark or
// the desktop's preference (the saved choice, "system" by default); a change switches every binding at once, with
// nothing rebuilt. The roles are an object's properties, so that reading one (Theme.colors.primary) reads one
// colour: as a map, every read had turned the whole scheme into a new script object, and a card's bindings alone
// made hundreds of them. Both schemes are made once; a switch hands out the other object.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QQmlPropertyMap *colors READ colors NOTIFY darkChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QString choice READ choice NOTIFY choiceChanged)
    Q_PROPERTY(QColor seed READ seed CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor fieldBackground READ fieldBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY darkChanged)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY darkChanged)
    Q_PROPERTY(int cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)

public:
    struct Dependencies {
        SettingsStore *settings = nullptr; // the platform's when null
        DesktopColorScheme *desktop = nullptr; // the desktop's own watcher, owned here, when null
    };

    // Not default-constructible on purpose: QML would otherwise construct its own instance instead of asking create().
    explicit Theme(Dependencies dependencies, QObject *parent = nullptr);
    ~Theme() override;

    // One for the application, shared by its windows and engines; QML's factory hands it out with C++ ownership.
    static Theme *instance();
    static Theme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // "system", "light" or "dark": applied at once and saved. Anything else is refused (false) and changes nothing.
    Q_INVOKABLE bool choose(const QString &choice);

    [[nodiscard]] QString choice() const { return m_choice; }
    [[nodiscard]] bool dark() const { return m_dark; }
    [[nodiscard]] QQmlPropertyMap *colors() const { return m_dark ? m_darkColors : m_lightColors; }
    [[nodiscard]] QColor seed() const { return QColor(0x35, 0xA1, 0xFF); }
    [[nodiscard]] QColor windowBackground() const;
    [[nodiscard]] QColor cardBackground() const;
    [[nodiscard]] QColor fieldBackground() const;
    [[nodiscard]] QColor outline() const;
    // The fill of the drawn icons that are not buttons' (the search field's, the empty library's), each shown faded.
    [[nodiscard]] QColor iconColor() const;
    [[nodiscard]] int cardRadius() const { return 16; }
    [[nodiscard]] int fieldRadius() const { return 12; }

    // A role of the scheme in force, by name; invalid for a name that is none.
    [[nodiscard]] QColor role(const QString &name) const;

Q_SIGNALS:
    void darkChanged();
    void choiceChanged();

private:
    [[nodiscard]] SettingsStore &settings() const;
    void follow();

    SettingsStore *m_settings;
    std::unique_ptr<DesktopColorScheme> m_ownDesktop;
    DesktopColorScheme *m_desktop;
    QQmlPropertyMap *m_lightColors;
    QQmlPropertyMap *m_darkColors;
    QString m_choice = QStringLiteral("system");
    bool m_dark = false;
};
}
