/*
 * Keeps a prompt's fields in one reference-counted block and writes them out as JSON. Copying a
 * Prompt shares the block, and the accessors return references into it. The seven-field
 * constructor fills a block it has just made, while copyWith duplicates the block, edits the
 * duplicate and wraps it in a new Prompt. The pointer does not detach on write, so changing a
 * block already in use would show in all its copies.
 */
#include "model/prompt.h"

#include "model/jsonwriter.h"
#include "model/promptid.h"

#include <QSharedData>

namespace lumarquill
{
class PromptData : public QSharedData
{
public:
    QString id;
    QString title;
    QString content;
    QStringList tags;
    Timestamp createdAt;
    Prompt::OptionalTimestamp updatedAt;
    bool favorite = false;
};

namespace
{
QExplicitlySharedDataPointer<PromptData> emptyData()
{
    // Default-constructed prompts share this one block, so only the first call allocates. The
    // static pointer holds a reference of its own, which keeps the block alive when no empty
    // Prompt is left.
    static const QExplicitlySharedDataPointer<PromptData> empty(new PromptData);
    return empty;
}
}

Prompt::Prompt()
    : d(emptyData())
{
}

// Defaulted here because the header only declares PromptData, and counting references or deleting
// the block needs the complete type. A moved-from Prompt holds a null pointer: assign to it or
// destroy it, but call no accessor.
Prompt::Prompt(const Prompt &other) = default;
Prompt::Prompt(Prompt &&other) noexcept = default;
Prompt &Prompt::operator=(const Prompt &other) = default;
Prompt &Prompt::operator=(Prompt &&other) noexcept = default;
Prompt::~Prompt() = default;

Prompt::Prompt(QExplicitlySharedDataPointer<PromptData> data)
    : d(std::move(data))
{
}

Prompt::Prompt(QString id, QString title, QString content, QStringList tags, Timestamp createdAt, OptionalTimestamp updatedAt,
               bool favorite)
    : d(new PromptData)
{
    d->id = std::move(id);
    d->title = std::move(title);
    d->content = std::move(content);
    d->tags = std::move(tags);
    d->createdAt = createdAt;
    d->updatedAt = updatedAt;
    d->favorite = favorite;
}

Prompt Prompt::createNew()
{
    return createNew(Timestamp::now());
}

Prompt Prompt::createNew(const Timestamp &now)
{
    return Prompt(newPromptId(), {}, {}, {}, now, std::nullopt, false);
}

Prompt Prompt::copyWith(const Changes &changes) const
{
    // QSharedData's copy starts its own count at zero.
    QExplicitlySharedDataPointer<PromptData> copy(new PromptData(*d));
    if (changes.id)
        copy->id = *changes.id;
    if (changes.title)
        copy->title = *changes.title;
    if (changes.content)
        copy->content = *changes.content;
    if (changes.tags)
        copy->tags = *changes.tags;
    if (changes.createdAt)
        copy->createdAt = *changes.createdAt;
    // An empty outer optional keeps the stamp; an outer one holding an empty inner one removes it.
    if (changes.updatedAt)
        copy->updatedAt = *changes.updatedAt;
    if (changes.favorite)
        copy->favorite = *changes.favorite;
    return Prompt(std::move(copy));
}

const QString &Prompt::id() const
{
    return d->id;
}

const QString &Prompt::title() const
{
    return d->title;
}

const QString &Prompt::content() const
{
    return d->content;
}

const QStringList &Prompt::tags() const
{
    return d->tags;
}

const Timestamp &Prompt::createdAt() const
{
    return d->createdAt;
}

const Prompt::OptionalTimestamp &Prompt::updatedAt() const
{
    return d->updatedAt;
}

bool Prompt::favorite() const
{
    return d->favorite;
}

void Prompt::toJson(JsonWriter &writer) const
{
    // One buffer serves both stamps, since utf8String copies the bytes into the output before the
    // second formatTimestamp overwrites them.
    char stamp[32];
    writer.startObject();
    writer.key("id");
    writer.string(d->id);
    writer.key("title");
    writer.string(d->title);
    writer.key("content");
    writer.string(d->content);
    writer.key("tags");
    writer.startArray();
    for (const QString &tag : d->tags)
        writer.string(tag);
    writer.endArray();
    writer.key("createdAt");
    writer.utf8String({stamp, size_t(formatTimestamp(d->createdAt, stamp))});
    writer.key("updatedAt");
    if (d->updatedAt)
        writer.utf8String({stamp, size_t(formatTimestamp(*d->updatedAt, stamp))});
    else
        writer.null();
    writer.key("favorite");
    writer.boolean(d->favorite);
    writer.endObject();
}

QByteArray Prompt::toJson() const
{
    JsonWriter writer;
    toJson(writer);
    return writer.toByteArray();
}

bool operator==(const Prompt &a, const Prompt &b)
{
    if (a.isSharedWith(b))
        return true;
    return a.d->id == b.d->id && a.d->title == b.d->title && a.d->content == b.d->content && a.d->tags == b.d->tags
        && a.d->createdAt == b.d->createdAt && a.d->updatedAt == b.d->updatedAt && a.d->favorite == b.d->favorite;
}
}
