#pragma once

#include <QObject>

namespace lumarquill
{
// Whether the desktop asks applications for a light or a dark look, as far as it tells: the Settings portal's
// color-scheme on Linux, AppsUseLightTheme on Windows. Holds the last answer and says when it changes; the
// desktop's own watchers (platform/desktop/colorschemewatch.h) feed it.
class DesktopColorScheme : public QObject
{
    Q_OBJECT

public:
    enum class Preference {
        None, // the desktop does not say, or cannot be asked
        Light,
        Dark,
    };

    explicit DesktopColorScheme(QObject *parent = nullptr);

    [[nodiscard]] Preference preference() const { return m_preference; }
    void setPreference(Preference preference);

Q_SIGNALS:
    void preferenceChanged();

private:
    Preference m_preference = Preference::None;
};
}
