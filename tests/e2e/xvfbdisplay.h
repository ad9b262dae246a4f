#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A private X server (Xvfb, 1280×800) on the first free display number, stopped with the object.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;
    ~XvfbDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

    // ":N" once the server runs; empty when none could be started.
    QString start()
    {
        for (int number = 90; number < 140 && m_display.isEmpty(); ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                continue;
            m_server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                                    QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            // A server that lost the race for the number exits at once.
            if (m_server.waitForStarted() && !m_server.waitForFinished(1500))
                m_display = QStringLiteral(":%1").arg(number);
        }
        return m_display;
    }

    [[nodiscard]] QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// Runs an X client (xdotool, xclip, ...) in environment, which names the display, and gives what it printed,
// trimmed; a client still running after 20 s is stopped.
inline QString runXClient(const QProcessEnvironment &environment, const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(20000))
        tool.kill();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}
