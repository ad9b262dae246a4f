/*
 * Holds the state behind the prompt editor and turns the typed fields into a prompt. Whether a
 * prompt is set decides the mode: with one, the fields start from it and submitting gives a
 * changed copy; without one, they start empty and submitting builds a new prompt. The result goes
 * back to the caller, and nothing is stored here.
 */
#include "prompteditorform.h"

#include "model/tagtext.h"
#include "services/analyticsservice.h"

namespace lumarquill
{
PromptEditorForm::PromptEditorForm(QObject *parent)
    : QObject(parent)
{
}

QVariant PromptEditorForm::promptVariant() const
{
    return m_prompt ? QVariant::fromValue(*m_prompt) : QVariant();
}

void PromptEditorForm::setPrompt(const QVariant &prompt)
{
    // A value that cannot become a Prompt, such as null or undefined, selects the mode for a new
    // prompt.
    setPrompt(prompt.canConvert<Prompt>() ? std::optional(prompt.value<Prompt>()) : std::nullopt);
}

void PromptEditorForm::setPrompt(const std::optional<Prompt> &prompt)
{
    m_prompt = prompt;
    // The mode and the initial texts are all derived from the prompt, so this one signal refreshes
    // them together.
    emit promptChanged();
}

QString PromptEditorForm::initialTitle() const
{
    return m_prompt ? m_prompt->title() : QString();
}

QString PromptEditorForm::initialContent() const
{
    return m_prompt ? m_prompt->content() : QString();
}

QString PromptEditorForm::initialTags() const
{
    return m_prompt ? joinTagText(m_prompt->tags()) : QString();
}

QVariant PromptEditorForm::submit(const QString &title, const QString &content, const QString &tagText)
{
    const std::optional<Prompt> result = submitPrompt(title, content, tagText);
    return result ? QVariant::fromValue(*result) : QVariant();
}

std::optional<Prompt> PromptEditorForm::submitPrompt(const QString &title, const QString &content, const QString &tagText)
{
    const QString trimmedTitle = title.trimmed();
    const QString trimmedContent = content.trimmed();
    m_titleInvalid = trimmedTitle.isEmpty();
    m_contentInvalid = trimmedContent.isEmpty();
    // Sent on each press, valid or not, so that marks left by an earlier attempt are cleared too.
    // Fields holding only spaces count as empty.
    emit validationChanged();
    if (m_titleInvalid || m_contentInvalid)
        return std::nullopt;

    // Only what the person typed is split anew: a saved tag holding "，" stays one while it is left alone.
    const QStringList tags = splitTagText(tagText, m_prompt ? m_prompt->tags() : QStringList());
    const Prompt start = m_prompt ? *m_prompt : Prompt::createNew();
    // Fields not named here come from the starting prompt, so an edit does not begin from a fresh
    // record.
    const Prompt result = start.copyWith({
        .title = trimmedTitle,
        .content = trimmedContent,
        .tags = tags,
        .updatedAt = Prompt::OptionalTimestamp(Timestamp::now()),
    });

    // Lengths count the fields as typed, before trimming.
    AnalyticsProperties properties;
    if (m_prompt)
        properties.set(QStringLiteral("prompt_id"), m_prompt->id());
    // "  Hi " is saved as "Hi" but reported with length 5.
    properties.set(QStringLiteral("title_length"), title.size());
    properties.set(QStringLiteral("content_length"), content.size());
    properties.set(QStringLiteral("tags_count"), tags.size());
    AnalyticsService::instance().capture(m_prompt ? QStringLiteral("prompt_edited") : QStringLiteral("new_prompt_created"), properties);
    return result;
}

void PromptEditorForm::cancel()
{
    AnalyticsService::instance().capture(m_prompt ? QStringLiteral("prompt_edit_cancelled") : QStringLiteral("new_prompt_cancelled"));
}
}
