#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace lumarquill
{
// A failure of one step of the update service. Its text goes to the log and the "error" event property; its
// trace is the chain of steps it passed through, innermost first, written as the log entry's stack trace.
class UpdateFailure : public std::runtime_error
{
public:
    UpdateFailure(const QString &text, const QString &where)
        : std::runtime_error(text.toStdString())
        , m_text(text)
        , m_frames {where}
    {
    }

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QString trace() const { return QStringLiteral("  at ") + m_frames.join(QStringLiteral("\n  at ")); }

    // The same failure seen from the calling step.
    [[nodiscard]] UpdateFailure passedThrough(const QString &where) const
    {
        UpdateFailure outer = *this;
        outer.m_frames.append(where);
        return outer;
    }

private:
    QString m_text;
    QStringList m_frames;
};
}
