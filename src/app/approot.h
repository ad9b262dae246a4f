#pragma once

#include <QObject>

#include <memory>

class QQmlApplicationEngine;

namespace lumarquill
{
class FrameLanguage;
class LocaleController;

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

    // The one language choice of the window, shared by every screen.
    [[nodiscard]] LocaleController &localeController() const { return *m_localeController; }

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<LocaleController> m_localeController;
    std::unique_ptr<FrameLanguage> m_frameLanguage;
};
}
