#pragma once

#include "model/timestamp.h"

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarquill
{
class JsonWriter;
struct JsonValue;
class PromptData;
struct PromptReadResult;

// One prompt of the library: an immutable value. Every change makes a new record with copyWith; copies share
// their data, so a record may be handed freely between the store, the pages and the worker threads.
class Prompt
{
public:
    using OptionalTimestamp = std::optional<Timestamp>;

    // The fields copyWith replaces; a field left empty keeps its value. updatedAt holds the new optional
    // time stamp, so `.updatedAt = Prompt::OptionalTimestamp()` removes it.
    struct Changes {
        std::optional<QString> id = {};
        std::optional<QString> title = {};
        std::optional<QString> content = {};
        std::optional<QStringList> tags = {};
        std::optional<Timestamp> createdAt = {};
        std::optional<OptionalTimestamp> updatedAt = {};
        std::optional<bool> favorite = {};
    };

    // Why a record could not be read from JSON: the document itself is broken (not JSON), it is JSON but the
    // value is not a prompt object that the reading rules accept, or the value nests arrays and objects deeper
    // than the reader follows (json::maxNesting), so whether it is JSON at all is left unknown.
    enum class ReadFailure {
        None,
        Syntax,
        Content,
        TooDeep,
    };

    using ReadResult = PromptReadResult;

    // An empty record (empty id); the store never holds one unless a file or import gave it.
    Prompt();
    Prompt(QString id, QString title, QString content, QStringList tags, Timestamp createdAt, OptionalTimestamp updatedAt,
           bool favorite);
    Prompt(const Prompt &other);
    Prompt(Prompt &&other) noexcept;
    Prompt &operator=(const Prompt &other);
    Prompt &operator=(Prompt &&other) noexcept;
    ~Prompt();

    // A fresh record: new id, empty texts and tags, created now (local time), no updatedAt, not a favourite.
    [[nodiscard]] static Prompt createNew();
    [[nodiscard]] static Prompt createNew(const Timestamp &now);

    [[nodiscard]] Prompt copyWith(const Changes &changes) const;

    [[nodiscard]] const QString &id() const;
    [[nodiscard]] const QString &title() const;
    [[nodiscard]] const QString &content() const;
    [[nodiscard]] const QStringList &tags() const;
    [[nodiscard]] const Timestamp &createdAt() const;
    [[nodiscard]] const OptionalTimestamp &updatedAt() const;
    [[nodiscard]] bool favorite() const;
    // True when both are copies of one record (cheaper than comparing fields).
    [[nodiscard]] bool isSharedWith(const Prompt &other) const { return d.data() == other.d.data(); }

    // The JSON object: "id", "title", "content", "tags", "createdAt", "updatedAt" (null when absent),
    // "favorite", always all seven in this order.
    void toJson(JsonWriter &writer) const;
    [[nodiscard]] QByteArray toJson() const;

    // Reads one JSON value by the reading rules: missing and null values take their defaults, a value of the
    // wrong kind refuses the record, unknown keys are dropped. readingTime stands in for a missing or
    // unreadable "createdAt". The whole value is consumed, so the caller can go on with the next one.
    [[nodiscard]] static ReadResult fromJson(JsonValue &value, const Timestamp &readingTime);
    // The same for a text holding exactly one JSON value.
    [[nodiscard]] static ReadResult fromJson(QByteArrayView json, const Timestamp &readingTime);

    // Every field equal (the store itself compares prompts by id only).
    friend bool operator==(const Prompt &a, const Prompt &b);
    friend bool operator!=(const Prompt &a, const Prompt &b) { return !(a == b); }

private:
    explicit Prompt(QExplicitlySharedDataPointer<PromptData> data);

    QExplicitlySharedDataPointer<PromptData> d;
};

struct PromptReadResult {
    std::optional<Prompt> prompt;
    Prompt::ReadFailure failure = Prompt::ReadFailure::None;
    QString error; // what went wrong, for the log
};
}

Q_DECLARE_METATYPE(lumarquill::Prompt)
