#pragma once

#include "platform/desktopkeybinding.h"

#include <QHash>
#include <QStringList>

// The desktop's own keyboard shortcuts in memory: combinations in usedBy are the desktop's for something else,
// every change is recorded, and ours is kept as a combination and a command.
class FakeDesktopKeybinding : public lumarquill::DesktopKeybinding
{
public:
    QCoro::Task<State> state(QString sequence, QString command) override
    {
        co_return State{.available = available, .present = !bound.isEmpty(), .matches = bound == sequence && boundCommand == command};
    }
    QCoro::Task<Answer> set(QString sequence, QString command) override
    {
        changes << sequence;
        if (!available)
            co_return Answer{.result = Result::Failed, .detail = QStringLiteral("no settings")};
        if (usedBy.contains(sequence))
            co_return Answer{.result = Result::InUse, .detail = usedBy.value(sequence)};
        bound = sequence;
        boundCommand = command;
        co_return Answer{.result = Result::Done, .detail = {}};
    }
    QCoro::Task<Answer> remove() override
    {
        changes << QString();
        bound.clear();
        co_return Answer{.result = Result::Done, .detail = {}};
    }

    bool available = true;
    QHash<QString, QString> usedBy;
    QString bound; // ours, empty when there is none
    QString boundCommand;
    QStringList changes; // each set's combination; an empty one for each removal
};
