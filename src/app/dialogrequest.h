#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// One dialog the program asked the window to show. The window's dialog host opens the matching dialog and,
// when it closes, calls accept() with its value or dismiss(); the flow that asked resumes on finished().
class DialogRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialog requests come from the program's flows")

    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QVariantMap arguments READ arguments CONSTANT)

public:
    DialogRequest(QString kind, QVariantMap arguments, QObject *parent = nullptr);

    [[nodiscard]] QString kind() const { return m_kind; }
    [[nodiscard]] QVariantMap arguments() const { return m_arguments; }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] bool isAccepted() const { return m_accepted; }
    [[nodiscard]] QVariant value() const { return m_value; }

    Q_INVOKABLE void accept(const QVariant &value = {});
    Q_INVOKABLE void dismiss();
    // The program closes the dialog itself (one the user cannot close, such as a progress dialog): the dialog
    // obeys closeRequested(), and a request still unanswered counts as dismissed.
    void close();

signals:
    void finished();
    void closeRequested();

private:
    void finish(bool accepted, const QVariant &value);

    QString m_kind;
    QVariantMap m_arguments;
    QVariant m_value;
    bool m_accepted = false;
    bool m_finished = false;
};
}
