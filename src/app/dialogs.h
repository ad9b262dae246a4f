#pragma once

#include "model/prompt.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumarquill
{
// What the fill dialog yields: the filled-in text, and the value typed for each name (to remember once copied).
struct FilledTemplate {
    QString text;
    QStringList names;
    QStringList values;
};

// The dialogs the library's flows wait for. The window shows them (QmlDialogs); tests answer them directly.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The editor: a new prompt when none is given, else that prompt edited. Nothing when cancelled or dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<Prompt>> editPrompt(std::optional<Prompt> prompt) = 0;
    // True only for the confirming button.
    [[nodiscard]] virtual QCoro::Task<bool> confirm(QString title, QString message) = 0;
    // The same, with the confirming button named after the action it confirms ("Restore" rather than "OK").
    [[nodiscard]] virtual QCoro::Task<bool> confirmAction(QString title, QString message, QString confirmLabel)
    {
        static_cast<void>(confirmLabel);
        return confirm(std::move(title), std::move(message));
    }
    // The content with every placeholder filled in, or nothing when cancelled or dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<FilledTemplate>> fillVariables(QString content) = 0;
    // The pasted text as typed (may be empty), or nothing when cancelled or dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> importText() = 0;
    // A folder no file manager opened, its path shown to be copied: true when Copy was chosen.
    [[nodiscard]] virtual QCoro::Task<bool> folderPath(QString folder)
    {
        static_cast<void>(folder);
        co_return false;
    }
};

// Notices at the bottom of the window: transient ones, and one that stays while it holds.
class Notices
{
public:
    virtual ~Notices() = default;
    virtual void show(const QString &text) = 0;
    // A transient notice with one action (an Undo): the action runs at most once, when chosen while this notice
    // shows; a later notice takes its place and its action's.
    virtual void showWithAction(const QString &text, const QString &actionLabel, std::function<void()> action)
    {
        static_cast<void>(actionLabel);
        static_cast<void>(action);
        show(text);
    }
    // A notice that stays until it is replaced or cleared (an empty text): shown whenever no transient one is.
    virtual void setStanding(const QString &text)
    {
        if (!text.isEmpty())
            show(text);
    }
};
}
