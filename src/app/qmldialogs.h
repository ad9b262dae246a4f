#pragma once

#include "dialogrequest.h"
#include "dialogs.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>

namespace lumarquill
{
// Dialogs and notices shown by the window: each request goes to the QML dialog host, which opens the matching
// dialog and answers the request when it closes.
class QmlDialogs : public QObject, public Dialogs, public Notices
{
    Q_OBJECT
    // Shown by the notice bar whenever no transient notice is; empty for none.
    Q_PROPERTY(QString standingNotice READ standingNotice NOTIFY standingNoticeChanged)

public:
    explicit QmlDialogs(QObject *parent = nullptr);

    QCoro::Task<std::optional<Prompt>> editPrompt(std::optional<Prompt> prompt) override;
    QCoro::Task<bool> confirm(QString title, QString message) override;
    QCoro::Task<bool> confirmAction(QString title, QString message, QString confirmLabel) override;
    QCoro::Task<bool> folderPath(QString folder) override;
    QCoro::Task<std::optional<FilledTemplate>> fillVariables(QString content) override;
    QCoro::Task<std::optional<QString>> importText() override;

    void show(const QString &text) override;
    void showWithAction(const QString &text, const QString &actionLabel, std::function<void()> action) override;
    // The notice bar's action was chosen on the notice of this number; a notice replaced since does nothing.
    Q_INVOKABLE void runNoticeAction(int notice);
    void setStanding(const QString &text) override;
    [[nodiscard]] QString standingNotice() const { return m_standingNotice; }

    // Emits the request and waits for its answer; answers at once when no window listens.
    QCoro::Task<DialogRequest *> ask(QString kind, QVariantMap arguments);
    // Emits the request and returns it at once, for a dialog the caller closes itself (DialogRequest::close).
    // The request is deleted later, once finished; hold it in a QPointer.
    DialogRequest *post(QString kind, QVariantMap arguments);
    // The sheet of keyboard shortcuts (F1), naming the picker's shortcut as set (empty when none is).
    Q_INVOKABLE void showShortcuts(const QString &pickerShortcut);

    // Menus and the drawer, which are no routes of the window, say here while they show: what waits for the
    // person to finish with the window waits for them too.
    Q_INVOKABLE void setPopupOpen(QObject *popup, bool open);
    [[nodiscard]] bool popupsOpen() const { return !m_openPopups.isEmpty(); }

signals:
    // A dialog to open; answered through the request.
    void requested(lumarquill::DialogRequest *request);
    // A notice to show for 4 seconds.
    void noticeRequested(const QString &text);
    // A notice to show for 4 seconds with one action; runNoticeAction(notice) when the action is chosen.
    void actionNoticeRequested(const QString &text, const QString &actionLabel, int notice);
    void standingNoticeChanged();
    void popupsOpenChanged();

private:
    QString m_standingNotice;
    int m_notice = 0; // the number of the newest transient notice
    std::function<void()> m_noticeAction; // the newest notice's, until it is chosen or replaced
    // Each open popup, with the connection that closes it should it be destroyed while it shows.
    QHash<QObject *, QMetaObject::Connection> m_openPopups;
};
}
