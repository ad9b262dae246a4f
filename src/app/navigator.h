#pragma once

#include <QObject>
#include <QStringList>

#include <vector>

namespace lumarquill
{
// Told of every route pushed onto or popped from the window's navigator.
class RouteObserver
{
public:
    virtual ~RouteObserver() = default;
    virtual void didPush(const QString &routeName) = 0;
    virtual void didPop(const QString &routeName) = 0;
};

// The window's navigator. A route is the home screen ("/") and every dialog and pop-up menu the program
// opens; each one reports itself here when it opens and when it closes. Page switches are not routes.
//
// Dialogs and menus carry no name of their own; they report a descriptive text form instead,
// "dialog:<Component>" or "menu:<Component>", for example "dialog:PromptEditorDialog".
class Navigator : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QStringList routes READ routes NOTIFY routesChanged)

public:
    explicit Navigator(QObject *parent = nullptr);

    // Observers are told in the order they were added. They must outlive the navigator's use.
    void addObserver(RouteObserver *observer);

    Q_INVOKABLE void push(const QString &routeName);
    // Pops the topmost route of that name (routes may close out of order, e.g. a menu closing under a dialog).
    Q_INVOKABLE void pop(const QString &routeName);

    [[nodiscard]] QStringList routes() const { return m_routes; }

    static QString dialogRoute(const QString &component) { return QStringLiteral("dialog:") + component; }
    static QString menuRoute(const QString &component) { return QStringLiteral("menu:") + component; }

signals:
    void routesChanged();

private:
    std::vector<RouteObserver *> m_observers;
    QStringList m_routes;
};

// Writes "Navigated to " / "Popped from " + the route name to the log file.
class RouteLogObserver : public RouteObserver
{
public:
    void didPush(const QString &routeName) override;
    void didPop(const QString &routeName) override;
};

// Reports each pushed route as a screen view.
class ScreenEventObserver : public RouteObserver
{
public:
    void didPush(const QString &routeName) override;
    void didPop(const QString &) override { }
};
}
