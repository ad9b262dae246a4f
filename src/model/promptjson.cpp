// Reading a prompt from its JSON object (the writing side is in prompt.cpp).
#include "model/jsonreading.h"
#include "model/jsonvalue.h"
#include "model/prompt.h"

#include <array>

namespace lumarquill
{
namespace
{
using simdjson::ondemand::json_type;

// What the object said about one key; a key given twice counts with its last value, as in any JSON map.
enum class Presence {
    Missing,
    Null,
    WrongKind,
    Present,
};

// The named keys index both keyNames and the presence array, so their order must match keyNames.
// UnknownKey equals KeyCount, one past the end of both, and must not be used as an index.
enum Key {
    IdKey,
    TitleKey,
    ContentKey,
    TagsKey,
    CreatedAtKey,
    UpdatedAtKey,
    FavoriteKey,
    KeyCount,
    UnknownKey = KeyCount,
};

constexpr std::array<std::string_view, KeyCount> keyNames = {"id", "title", "content", "tags", "createdAt", "updatedAt", "favorite"};

Key keyOf(std::string_view name)
{
    for (int key = 0; key < KeyCount; ++key) {
        if (keyNames[size_t(key)] == name)
            return Key(key);
    }
    return UnknownKey;
}

QString keyText(Key key)
{
    return u'"' + QString::fromLatin1(keyNames[size_t(key)].data(), qsizetype(keyNames[size_t(key)].size())) + u'"';
}

Prompt::ReadResult jsonFailure(simdjson::error_code error)
{
    return {std::nullopt, error == simdjson::DEPTH_ERROR ? Prompt::ReadFailure::TooDeep : Prompt::ReadFailure::Syntax,
            json::errorText(error)};
}

Prompt::ReadResult contentFailure(QString error)
{
    return {std::nullopt, Prompt::ReadFailure::Content, std::move(error)};
}

// Turns each element into text, whatever its kind: ["a", 1.50, true, [1, 2]] gives "a", "1.5",
// "true" and "[1,2]". Duplicates and empty strings are kept. On an error the list may be partly
// filled, and the caller drops the record.
simdjson::error_code readTags(simdjson::ondemand::value &value, QStringList &tags, QSet<QString> *pool)
{
    simdjson::ondemand::array array;
    if (const auto error = value.get_array().get(array))
        return error;
    // A repeated "tags" key replaces the earlier list instead of adding to it.
    tags.clear();
    for (auto element : array) {
        simdjson::ondemand::value item;
        if (const auto error = element.get(item))
            return error;
        json_type type;
        if (const auto error = item.type().get(type))
            return error;
        QString text;
        switch (type) {
        case json_type::string:
            if (const auto error = json::readString(item, text))
                return error;
            break;
        case json_type::number:
            if (const auto error = json::numberText(item, text))
                return error;
            break;
        case json_type::boolean:
        case json_type::null:
        case json_type::array:
        case json_type::object: {
            // true, false and null read as their literal; a nested array or object as its compact JSON text.
            std::string compact;
            if (const auto error = json::skipValue(item, &compact))
                return error;
            text = QString::fromUtf8(compact.data(), qsizetype(compact.size()));
            break;
        }
        }
        // Taking the pool's QString shares its character data, and the text just decoded is freed.
        // Without a pool each tag keeps its own.
        if (pool) {
            const auto known = pool->constFind(text);
            if (known != pool->constEnd())
                text = *known;
            else
                pool->insert(text);
        }
        tags.append(std::move(text));
    }
    return simdjson::SUCCESS;
}
}

// Works in two passes: the loop reads the whole object and notes what each key held, and only then
// is the content judged. Refusing a wrong kind inside the loop would leave the value half read for
// the caller and could report a content failure for text that is not even JSON.
Prompt::ReadResult Prompt::fromJson(JsonValue &jsonValue, const Timestamp &readingTime)
{
    simdjson::ondemand::value &value = jsonValue.value;
    json_type type;
    if (const auto error = value.type().get(type))
        return jsonFailure(error);
    if (type != json_type::object) {
        // Skipped rather than left, so that broken text inside it is reported as such and the
        // caller can move on to the next element.
        if (const auto error = json::skipValue(value))
            return jsonFailure(error);
        return contentFailure(QStringLiteral("the element is not an object"));
    }

    simdjson::ondemand::object object;
    if (const auto error = value.get_object().get(object))
        return jsonFailure(error);

    std::array<Presence, KeyCount> presence;
    presence.fill(Presence::Missing);
    // These outlive a single field, so a repeated key can leave an old value behind; the checks
    // after the loop use presence to decide which values count.
    QString id, title, content;
    QStringList tags;
    std::optional<Timestamp> createdAt, updatedAt;
    bool favorite = false;

    for (auto field : object) {
        std::string_view name;
        if (const auto error = field.unescaped_key().get(name))
            return jsonFailure(error);
        const Key key = keyOf(name);
        simdjson::ondemand::value fieldValue;
        if (const auto error = field.value().get(fieldValue))
            return jsonFailure(error);
        json_type fieldType;
        if (const auto error = fieldValue.type().get(fieldType))
            return jsonFailure(error);

        simdjson::error_code error = simdjson::SUCCESS;
        Presence seen = Presence::Present;
        if (key == UnknownKey) {
            error = json::skipValue(fieldValue); // read to check it, then dropped
        } else if (fieldType == json_type::null) {
            // The type is judged from the value's first character, so the literal still has to be
            // read to be sure it really is null.
            error = json::skipValue(fieldValue);
            seen = Presence::Null;
        } else if (key == FavoriteKey) {
            // Only the JSON value true marks a favourite; anything else reads as false.
            favorite = false;
            // Other kinds are not marked WrongKind, so "favorite": 1 does not refuse the record.
            if (fieldType == json_type::boolean)
                error = fieldValue.get_bool().get(favorite);
            else
                error = json::skipValue(fieldValue);
        } else if (key == TagsKey) {
            if (fieldType == json_type::array)
                error = readTags(fieldValue, tags, jsonValue.tagPool);
            else
                seen = Presence::WrongKind;
        } else if (fieldType != json_type::string) {
            seen = Presence::WrongKind;
        } else if (key == CreatedAtKey || key == UpdatedAtKey) {
            // The view lasts only until the next value is read, so it is parsed at once. A string
            // that is no time stamp leaves the optional empty while the key still counts as
            // Present: createdAt then takes readingTime and updatedAt stays absent.
            std::string_view text;
            error = json::readUtf8(fieldValue, text);
            (key == CreatedAtKey ? createdAt : updatedAt) = error ? std::nullopt : parseTimestamp(text);
        } else {
            error = json::readString(fieldValue, key == IdKey ? id : key == TitleKey ? title : content);
        }
        // The branches that found a wrong kind have not consumed the value; reading it here checks
        // its text and brings the loop to the next field.
        if (seen == Presence::WrongKind)
            error = json::skipValue(fieldValue);
        if (error)
            return jsonFailure(error);
        // Overwriting lets the last occurrence decide: "title": 5 followed by "title": "A" is
        // accepted.
        if (key != UnknownKey)
            presence[size_t(key)] = seen;
    }

    // The id is the one field without a default. A null id is reported as missing, but an empty
    // string is accepted.
    if (presence[IdKey] != Presence::Present)
        return contentFailure(presence[IdKey] == Presence::WrongKind ? QStringLiteral("\"id\" must be a string")
                                                                     : QStringLiteral("\"id\" is missing"));
    // With several wrong fields, the first in this list is the one reported. FavoriteKey is left
    // out because it is never marked WrongKind.
    for (const Key key : {TitleKey, ContentKey, TagsKey, CreatedAtKey, UpdatedAtKey}) {
        if (presence[size_t(key)] == Presence::WrongKind)
            return contentFailure(keyText(key) + (key == TagsKey ? QStringLiteral(" must be an array") : QStringLiteral(" must be a string")));
    }
    // Clears what an earlier occurrence left: after "title": "A", "title": null the string still
    // holds "A" while presence says Null. The fields below are reset for the same reason.
    if (presence[TitleKey] != Presence::Present)
        title.clear();
    if (presence[ContentKey] != Presence::Present)
        content.clear();
    if (presence[TagsKey] != Presence::Present)
        tags.clear();
    // A missing, empty or unreadable creation time becomes the time of reading; the next save writes it.
    if (presence[CreatedAtKey] != Presence::Present || !createdAt)
        createdAt = readingTime;
    if (presence[UpdatedAtKey] != Presence::Present)
        updatedAt.reset();
    if (presence[FavoriteKey] != Presence::Present)
        favorite = false;

    return {Prompt(std::move(id), std::move(title), std::move(content), std::move(tags), *createdAt, updatedAt, favorite),
            ReadFailure::None, {}};
}

Prompt::ReadResult Prompt::fromJson(QByteArrayView json, const Timestamp &readingTime)
{
    // simdjson may read a little past the end of its input, so the text is copied into a buffer
    // with the padding it requires.
    simdjson::padded_string padded(json.data(), size_t(json.size()));
    simdjson::ondemand::parser parser;
    if (const auto error = json::prepareParser(parser, padded.size()))
        return jsonFailure(error);
    simdjson::ondemand::document document;
    if (const auto error = parser.iterate(padded).get(document))
        return jsonFailure(error);
    bool scalar = false;
    // simdjson does not hand out a top-level scalar through get_value, so a bare number, string or
    // literal takes its own path.
    if (const auto error = document.is_scalar().get(scalar))
        return jsonFailure(error);
    if (scalar) {
        // Never a prompt, but it may still be broken JSON.
        if (const auto error = json::checkDocument(document, std::string_view(json.data(), size_t(json.size()))))
            return jsonFailure(error);
        return contentFailure(QStringLiteral("the element is not an object"));
    }
    // No tag pool is set, so tags read this way are not shared with other prompts.
    JsonValue value;
    if (const auto error = document.get_value().get(value.value))
        return jsonFailure(error);
    ReadResult result = fromJson(value, readingTime);
    // current_location gives an error once nothing is left, so success means more text follows the
    // value, as in {"id":"a"} 1. That makes the text not JSON and outranks a content failure.
    // After Syntax or TooDeep the reader stopped midway, so leftover text says nothing and the
    // first error is kept.
    if (result.failure != ReadFailure::Syntax && result.failure != ReadFailure::TooDeep && !document.current_location().error())
        return jsonFailure(simdjson::TRAILING_CONTENT);
    return result;
}
}
