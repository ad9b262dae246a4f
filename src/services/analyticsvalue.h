#pragma once

#include <QString>
#include <QVariant>

#include <concepts>
#include <optional>
#include <variant>

namespace lumarquill
{
// One value of an analytics event property: text, a whole number, a truth value, or no value at all.
// A property without value is left out of what is sent (for example "file_path" when no file was written).
class AnalyticsValue
{
public:
    enum class Kind { None, Text, Integer, Boolean };

    AnalyticsValue() = default;
    AnalyticsValue(std::nullopt_t) { }
    AnalyticsValue(const QString &text) : m_value(text) { }
    AnalyticsValue(const char16_t *text) : m_value(QString::fromUtf16(text)) { }
    // Text that may be missing: absent becomes no value.
    AnalyticsValue(const std::optional<QString> &text)
    {
        if (text)
            m_value = *text;
    }
    // Whole numbers of any integer type; lengths and counts are qsizetype, file sizes qint64.
    template<std::integral Number>
    requires(
        !std::same_as<Number,
            bool> && !std::same_as<Number, char> && !std::same_as<Number, char16_t> && !std::same_as<Number, char32_t> && !std::same_as<Number, wchar_t>)
        AnalyticsValue(Number number)
        : m_value(static_cast<qint64>(number))
    { }
    // Only a real bool is a truth value; pointers and other types must not slip in through bool conversion.
    template<std::same_as<bool> Flag> AnalyticsValue(Flag flag) : m_value(flag) { }
    // Narrow string literals would otherwise turn into truth values.
    AnalyticsValue(const char *) = delete;

    // Converts a loosely typed value (from QML or a QVariant): text, integers, booleans and whole-valued
    // floating-point numbers are accepted, an invalid or null variant is no value; anything else is refused.
    [[nodiscard]] static std::optional<AnalyticsValue> fromVariant(const QVariant &value);

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_value.index()); }
    [[nodiscard]] bool hasValue() const { return kind() != Kind::None; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] qint64 integer() const;
    [[nodiscard]] bool boolean() const;

    // Text as a reader would write it: "text" quoted, 42, true, or <no value>.
    [[nodiscard]] QString toDebugString() const;

    friend bool operator==(const AnalyticsValue &, const AnalyticsValue &) = default;

private:
    std::variant<std::monostate, QString, qint64, bool> m_value;
};

// Readable failure output when a test compares values.
[[nodiscard]] char *toString(const AnalyticsValue &value);
}
