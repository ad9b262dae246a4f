#include "startuptrace.h"

#include "pickercontroller.h"
#include "platform/console.h"
#include "platform/globalshortcut.h"
#include "store/promptstore.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lumarquill
{
namespace
{
// Ticks on the UI thread every few milliseconds from the first frame on; a tick that comes late measures how long
// the thread was kept from its events. One second after the library is applied, prints the longest such stall;
// then, with LUMARQUILL_TRACE_TYPING set, types that text into the library's search (see TypingTrace).
class StallWatch : public QObject
{
public:
    static constexpr int tickMs = 4;

    explicit StallWatch(QObject *parent)
        : QObject(parent)
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(tickMs);
        connect(&m_ticks, &QTimer::timeout, this, [this] {
            m_longestNs = std::max(m_longestNs, m_sinceTick.nsecsElapsed() - qint64(tickMs) * 1000000);
            m_sinceTick.restart();
        });
    }

    void start()
    {
        m_sinceTick.start();
        m_ticks.start();
    }

    // Measures afresh from now.
    void restart()
    {
        m_longestNs = 0;
        m_sinceTick.restart();
    }

    // Prints the longest stall one second from now under the name given, and starts afresh.
    void reportIn(const QString &name, const std::function<void()> &then = {})
    {
        QTimer::singleShot(1000, this, [this, name, then] {
            console::line(QStringLiteral("%1: longest UI stall %2 ms").arg(name).arg(double(std::max<qint64>(m_longestNs, 0)) / 1e6, 0, 'f', 1));
            m_longestNs = 0;
            if (then)
                then();
            else
                m_ticks.stop();
        });
    }

private:
    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
    qint64 m_longestNs = 0;
};

bool tracing()
{
    return qEnvironmentVariableIsSet("LUMARQUILL_STARTUP_TRACE");
}

// The first item of that name in the visual tree below item.
QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

// Types a text into the library's search field, one key every 150 ms as a person types, through the window as
// key presses and releases, then prints the longest stall from the first key to a second after the last: what a
// person feels of the library following the search.
class TypingTrace : public QObject
{
public:
    static constexpr int keyIntervalMs = 150;

    TypingTrace(QQuickWindow *window, StallWatch *watch, QString text)
        : QObject(window)
        , m_window(window)
        , m_watch(watch)
        , m_text(std::move(text))
    {
        m_keys.setInterval(keyIntervalMs);
        connect(&m_keys, &QTimer::timeout, this, [this] { typeNext(); });
    }

    void start()
    {
        if (QQuickItem *field = itemNamed(m_window->contentItem(), QStringLiteral("searchField")))
            field->forceActiveFocus();
        m_keys.start();
    }

private:
    void typeNext()
    {
        if (m_next == m_text.size()) {
            m_keys.stop();
            m_watch->reportIn(QStringLiteral("typing"));
            return;
        }
        const QChar c = m_text[m_next++];
        const QChar upper = c.toUpper();
        const int key = upper >= u'A' && upper <= u'Z' ? Qt::Key_A + (upper.unicode() - u'A') : c == u' ' ? int(Qt::Key_Space) : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(m_window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(m_window, &release);
    }

    QQuickWindow *m_window;
    StallWatch *m_watch;
    QString m_text;
    qsizetype m_next = 0;
    QTimer m_keys;
};

// Pastes a file's text into the import dialog and imports it, as a person does with an export: opens the dialog
// with the title bar's button, puts the text on the clipboard, presses Ctrl+V in the field and prints when the
// window next answers ("paste: answered in <ms> ms", from the key to the first event handled after the next
// frame); a second later the longest stall, then presses Import and prints when the library on screen is the
// imported one ("paste: imported <count> prompts in <ms> ms") and, a second later, the longest stall again.
class PasteTrace : public QObject
{
public:
    PasteTrace(QQuickWindow *window, PromptStore *store, StallWatch *watch, QString file)
        : QObject(window), m_window(window), m_store(store), m_watch(watch), m_file(std::move(file))
    { }

    void start()
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly)) {
            console::line(QStringLiteral("paste: cannot read ") + m_file);
            return;
        }
        QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
        press(QStringLiteral("importAction"));
        whenShown(QStringLiteral("importField"), [this](QQuickItem *field) {
            field->forceActiveFocus();
            QTimer::singleShot(100, this, [this] { paste(); });
        });
    }

private:
    using Clock = std::chrono::steady_clock;

    static double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

    void press(const QString &name)
    {
        if (QQuickItem *button = itemNamed(m_window->contentItem(), name))
            QMetaObject::invokeMethod(button, "clicked");
    }

    void whenShown(const QString &name, const std::function<void(QQuickItem *)> &then)
    {
        QQuickItem *item = itemNamed(m_window->contentItem(), name);
        if (item && item->isVisible()) {
            then(item);
            return;
        }
        QTimer::singleShot(10, this, [this, name, then] { whenShown(name, then); });
    }

    void paste()
    {
        // Reading the file and filling the clipboard took this thread a while; the paste is measured on its own.
        m_watch->restart();
        const Clock::time_point start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(m_window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(m_window, &release);
        m_window->update();
        QObject::connect(
            m_window, &QQuickWindow::frameSwapped, this,
            [this, start] {
                QMetaObject::invokeMethod(
                    this,
                    [this, start] {
                        console::line(QStringLiteral("paste: answered in %1 ms").arg(msSince(start), 0, 'f', 1));
                        m_watch->reportIn(QStringLiteral("paste"), [this] { import(); });
                    },
                    Qt::QueuedConnection);
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }

    void import()
    {
        const Clock::time_point start = Clock::now();
        QObject::connect(
            m_store, &PromptStore::changed, this,
            [this, start] {
                console::line(
                    QStringLiteral("paste: imported %1 prompts in %2 ms").arg(m_store->totalCount()).arg(msSince(start), 0, 'f', 1));
                m_watch->reportIn(QStringLiteral("import"));
            },
            Qt::SingleShotConnection);
        press(QStringLiteral("confirmButton"));
    }

    QQuickWindow *m_window;
    PromptStore *m_store;
    StallWatch *m_watch;
    QString m_file;
};

// Notes each opening's request on the UI thread and ends it at the picker window's next frame, seen on the thread
// that presents it (the render thread, with the threaded render loop).
class PickerOpenTrace : public QObject
{
public:
    using Clock = GlobalShortcut::Clock;

    PickerOpenTrace(QQuickWindow *window, PickerController *picker, GlobalShortcut *shortcut)
        : QObject(window)
    {
        if (shortcut)
            shortcut->noteActivationTimes();
        connect(picker, &PickerController::openRequested, this, [this, picker, shortcut](const QString &source) {
            Clock::time_point start = Clock::now();
            // Taken whatever the source, so an old key press never starts a later opening.
            const std::optional<Clock::time_point> pressed = shortcut ? shortcut->takeActivationTime() : std::nullopt;
            if (pressed && source == QLatin1String(PickerController::fromShortcut))
                start = *pressed;
            // A request while the picker shows only searches again: no window comes up to be timed.
            if (picker->isShown())
                return;
            const QMutexLocker lock(&m_mutex);
            if (!m_pending) // the first of several requests before a frame is the one waited for longest
                m_pending = Opening{start, source};
        });
        connect(window, &QQuickWindow::frameSwapped, this, [this] { frameShown(); }, Qt::DirectConnection);
    }

private:
    struct Opening {
        Clock::time_point start;
        QString source;
    };

    void frameShown()
    {
        const Clock::time_point now = Clock::now();
        std::optional<Opening> opening;
        {
            const QMutexLocker lock(&m_mutex);
            opening = std::exchange(m_pending, std::nullopt);
        }
        if (!opening)
            return;
        const double ms = std::chrono::duration<double, std::milli>(now - opening->start).count();
        console::line(QStringLiteral("picker: opened in %1 ms (%2)").arg(ms, 0, 'f', 1).arg(opening->source));
    }

    QMutex m_mutex;
    std::optional<Opening> m_pending;
};
}

void traceStartup(QQuickWindow *window, PromptStore *store)
{
    if (!tracing())
        return;
    auto *watch = new StallWatch(window ? static_cast<QObject *>(window) : static_cast<QObject *>(store));
    if (window) {
        // Emitted on the render thread; the console line is written at once from there, and the watch starts on
        // the UI thread.
        QObject::connect(window, &QQuickWindow::frameSwapped, window,
                         [watch] {
                             console::line(QStringLiteral("startup: first frame"));
                             QMetaObject::invokeMethod(watch, [watch] { watch->start(); }, Qt::QueuedConnection);
                         },
                         Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    if (store) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(store, &PromptStore::changed, store, [store, connection, watch, window] {
            if (!store->isLoaded())
                return;
            QObject::disconnect(*connection);
            console::line(QStringLiteral("startup: loaded %1 prompts").arg(store->totalCount()));
            const QString pasted = qEnvironmentVariable("LUMARQUILL_TRACE_PASTE");
            if (!pasted.isEmpty() && window) {
                auto *paste = new PasteTrace(window, store, watch, pasted);
                watch->reportIn(QStringLiteral("startup"), [paste] { paste->start(); });
                return;
            }
            const QString typed = qEnvironmentVariable("LUMARQUILL_TRACE_TYPING");
            if (typed.isEmpty() || !window) {
                watch->reportIn(QStringLiteral("startup"));
                return;
            }
            auto *typing = new TypingTrace(window, watch, typed);
            watch->reportIn(QStringLiteral("startup"), [typing] { typing->start(); });
        });
    }
}

void tracePickerOpenings(QQuickWindow *pickerWindow, PickerController *picker, GlobalShortcut *shortcut)
{
    if (!tracing() || !pickerWindow || !picker)
        return;
    new PickerOpenTrace(pickerWindow, picker, shortcut);
}
}
