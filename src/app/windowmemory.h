#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWindow;

namespace lumarquill
{
class SettingsStore;

// Opens the main window where it was last closed (size, position, maximised, screen), fitted to the screens
// connected now, and keeps its normal rectangle while it runs so that save() can write it at the end, also when
// the window is maximised or minimised at that moment.
class WindowMemory : public QObject
{
    Q_OBJECT

public:
    explicit WindowMemory(SettingsStore &settings, QObject *parent = nullptr);

    // Places the window (not yet shown) from the saved settings and shows it.
    void restoreAndShow(QWindow *window);
    // The same without showing it: it comes up there whenever it is first shown.
    void place(QWindow *window);
    // Writes "window.geometry", "window.maximized" and "window.screen".
    void save();

private:
    void track();

    SettingsStore &m_settings;
    QPointer<QWindow> m_window;
    QRect m_normalGeometry;
    bool m_maximized = false;
};
}
