#pragma once

#include "model/prompt.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumarquill
{
// The editor dialog's rules: the fields' first texts, validation on the confirming press, the resulting
// prompt and the events of both modes. The dialog only shows the fields and the messages.
class PromptEditorForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The prompt to edit, or null/undefined to create one. Set once, when the dialog is built.
    Q_PROPERTY(QVariant prompt READ promptVariant WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool editMode READ editMode NOTIFY promptChanged)
    Q_PROPERTY(QString initialTitle READ initialTitle NOTIFY promptChanged)
    Q_PROPERTY(QString initialContent READ initialContent NOTIFY promptChanged)
    Q_PROPERTY(QString initialTags READ initialTags NOTIFY promptChanged)
    Q_PROPERTY(bool titleInvalid READ titleInvalid NOTIFY validationChanged)
    Q_PROPERTY(bool contentInvalid READ contentInvalid NOTIFY validationChanged)

public:
    explicit PromptEditorForm(QObject *parent = nullptr);

    [[nodiscard]] QVariant promptVariant() const;
    void setPrompt(const QVariant &prompt);
    void setPrompt(const std::optional<Prompt> &prompt);

    [[nodiscard]] bool editMode() const { return m_prompt.has_value(); }
    [[nodiscard]] QString initialTitle() const;
    [[nodiscard]] QString initialContent() const;
    [[nodiscard]] QString initialTags() const;
    [[nodiscard]] bool titleInvalid() const { return m_titleInvalid; }
    [[nodiscard]] bool contentInvalid() const { return m_contentInvalid; }

    // The confirming press: validates; when valid, reports the save and gives the resulting prompt,
    // else marks the invalid fields and gives an empty value.
    Q_INVOKABLE QVariant submit(const QString &title, const QString &content, const QString &tagText);
    [[nodiscard]] std::optional<Prompt> submitPrompt(const QString &title, const QString &content, const QString &tagText);
    // The cancelling button (not a dismissal): reports the cancellation.
    Q_INVOKABLE void cancel();

signals:
    void promptChanged();
    void validationChanged();

private:
    std::optional<Prompt> m_prompt;
    bool m_titleInvalid = false;
    bool m_contentInvalid = false;
};
}
