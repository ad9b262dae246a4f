#include "dialogrequest.h"

namespace lumarquill
{
DialogRequest::DialogRequest(QString kind, QVariantMap arguments, QObject *parent)
    : QObject(parent)
    , m_kind(std::move(kind))
    , m_arguments(std::move(arguments))
{
}

void DialogRequest::accept(const QVariant &value)
{
    finish(true, value);
}

void DialogRequest::dismiss()
{
    finish(false, {});
}

void DialogRequest::close()
{
    emit closeRequested();
    finish(false, {});
}

void DialogRequest::finish(bool accepted, const QVariant &value)
{
    // A dialog may report both its button and its closing; only the first answer counts.
    if (m_finished)
        return;
    m_finished = true;
    m_accepted = accepted;
    m_value = value;
    // The flow that waits resumes from the event loop, after the dialog has finished closing itself.
    QMetaObject::invokeMethod(this, &DialogRequest::finished, Qt::QueuedConnection);
}
}
