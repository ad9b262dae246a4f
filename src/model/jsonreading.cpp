#include "model/jsonreading.h"

#include <charconv>
#include <cstring>

namespace lumarquill::json
{
namespace
{
std::string_view trimmedToken(std::string_view token)
{
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// A string in the compact text of a nested tag value, escaped the way the prompt file writes strings.
void appendQuoted(std::string &out, std::string_view utf8)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out.push_back('"');
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}
}

QString toQString(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // fromUtf8 reserves one UTF-16 unit per byte; Chinese text needs a third of that.
    if (text.capacity() > text.size() + text.size() / 8 + 16)
        text.squeeze();
    return text;
}

simdjson::error_code readString(simdjson::ondemand::value &value, QString &out)
{
    const std::string_view token = trimmedToken(value.raw_json_token());
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"'
        && std::memchr(token.data() + 1, '\\', token.size() - 2) == nullptr) {
        // No escapes: the bytes between the quotes are the text (already checked as UTF-8).
        simdjson::ondemand::raw_json_string raw;
        if (const auto error = value.get_raw_json_string().get(raw))
            return error;
        out = toQString(token.substr(1, token.size() - 2));
        return simdjson::SUCCESS;
    }
    std::string_view text;
    if (const auto error = value.get_string().get(text))
        return error;
    out = toQString(text);
    return simdjson::SUCCESS;
}

simdjson::error_code numberText(simdjson::ondemand::value &value, QString &out)
{
    const std::string_view token = trimmedToken(value.raw_json_token());
    double number = 0;
    if (const auto error = value.get_double().get(number))
        return error;
    if (token.find_first_of(".eE") == std::string_view::npos) {
        out = QString::fromLatin1(token.data(), qsizetype(token.size()));
        return simdjson::SUCCESS;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out = QString::fromLatin1(buffer, result.ptr - buffer);
    return simdjson::SUCCESS;
}

simdjson::error_code skipValue(simdjson::ondemand::value &value, std::string *compact)
{
    simdjson::ondemand::json_type type;
    if (const auto error = value.type().get(type))
        return error;
    switch (type) {
    case simdjson::ondemand::json_type::array: {
        simdjson::ondemand::array array;
        if (const auto error = value.get_array().get(array))
            return error;
        if (compact)
            compact->push_back('[');
        bool first = true;
        for (auto element : array) {
            simdjson::ondemand::value item;
            if (const auto error = element.get(item))
                return error;
            if (compact && !first)
                compact->push_back(',');
            first = false;
            if (const auto error = skipValue(item, compact))
                return error;
        }
        if (compact)
            compact->push_back(']');
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::object: {
        simdjson::ondemand::object object;
        if (const auto error = value.get_object().get(object))
            return error;
        if (compact)
            compact->push_back('{');
        bool first = true;
        for (auto field : object) {
            if (compact && !first)
                compact->push_back(',');
            first = false;
            std::string_view key;
            if (const auto error = field.unescaped_key().get(key))
                return error;
            if (compact) {
                appendQuoted(*compact, key);
                compact->push_back(':');
            }
            simdjson::ondemand::value item;
            if (const auto error = field.value().get(item))
                return error;
            if (const auto error = skipValue(item, compact))
                return error;
        }
        if (compact)
            compact->push_back('}');
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::string: {
        std::string_view text;
        if (const auto error = value.get_string().get(text))
            return error;
        if (compact)
            appendQuoted(*compact, text);
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::number: {
        if (compact)
            compact->append(trimmedToken(value.raw_json_token()));
        double number = 0;
        return value.get_double().get(number);
    }
    case simdjson::ondemand::json_type::boolean: {
        bool flag = false;
        if (const auto error = value.get_bool().get(flag))
            return error;
        if (compact)
            compact->append(flag ? "true" : "false");
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::null: {
        bool isNull = false;
        if (const auto error = value.is_null().get(isNull))
            return error;
        if (!isNull)
            return simdjson::INCORRECT_TYPE;
        if (compact)
            compact->append("null");
        return simdjson::SUCCESS;
    }
    }
    return simdjson::INCORRECT_TYPE;
}

QString errorText(simdjson::error_code error)
{
    return QString::fromUtf8(simdjson::error_message(error));
}
}
