#pragma once

#include <QObject>

#include <memory>

class QQmlApplicationEngine;

namespace lumarquill
{
// The application root: owns the window's QML engine and the objects shared by every screen, and ties the
// life of the long-running services to the life of the window.
class AppRoot : public QObject
{
    Q_OBJECT

public:
    AppRoot();
    ~AppRoot() override;

    // Builds the application frame and shows the home screen. False when the window could not be created.
    bool show();

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
}
