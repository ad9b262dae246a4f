#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>
#include <string_view>

namespace lumarquill
{
// A prompt's time stamp: a date and time to the microsecond, either local wall-clock time (everything the
// application makes itself) or UTC (only a time read with a zone designator). Local times are kept as the
// wall-clock fields they were written with, so reading and writing a file never shifts them, whatever the
// time zone or daylight-saving rules of the machine.
class Timestamp
{
public:
    // Microseconds per day, and the supported range: within 100,000,000 days of 1970-01-01
    // (about years -271821 to 275760), so every value fits six year digits and 64-bit microseconds.
    static constexpr qint64 microsecondsPerDay = 86400000000LL;
    static constexpr qint64 maxDaysFromEpoch = 100000000LL;

    Timestamp() = default;

    // The current local time, to the microsecond.
    [[nodiscard]] static Timestamp now();
    // The current time in UTC, to the microsecond: what names files that must sort by the moment, whatever the
    // clock's zone and daylight-saving changes.
    [[nodiscard]] static Timestamp nowUtc();

    // From calendar fields; nothing when a field is out of its range or the moment is outside the supported range.
    [[nodiscard]] static std::optional<Timestamp> fromFields(int year, int month, int day, int hour, int minute, int second,
                                                             int microsecond, bool utc = false);
    // From microseconds since 1970-01-01T00:00 counted on the wall clock (local) or in UTC.
    [[nodiscard]] static std::optional<Timestamp> fromWallMicroseconds(qint64 microseconds, bool utc);
    // The local wall-clock time or UTC time of a QDateTime (millisecond resolution).
    [[nodiscard]] static Timestamp fromDateTime(const QDateTime &dateTime);

    [[nodiscard]] bool isUtc() const { return m_utc; }
    [[nodiscard]] qint64 wallMicroseconds() const { return m_micros; }

    [[nodiscard]] int year() const;
    [[nodiscard]] QDate date() const;
    [[nodiscard]] QTime time() const; // to the millisecond
    [[nodiscard]] int microsecond() const; // 0..999999 within the second
    // Local or UTC QDateTime of the same fields (drops the microseconds below the millisecond).
    [[nodiscard]] QDateTime toDateTime() const;
    // The same moment in UTC; a local time is read in the machine's time zone as it is now.
    [[nodiscard]] Timestamp toUtc() const;

    friend bool operator==(const Timestamp &a, const Timestamp &b) { return a.m_micros == b.m_micros && a.m_utc == b.m_utc; }
    friend bool operator!=(const Timestamp &a, const Timestamp &b) { return !(a == b); }

private:
    Timestamp(qint64 micros, bool utc)
        : m_micros(micros)
        , m_utc(utc)
    {
    }

    qint64 m_micros = 0;
    bool m_utc = false;
};

// The time stamp text of the prompt file: "2024-03-05T14:07:09.120" or "2024-03-05T14:07:09.120455";
// years outside 0000-9999 as a sign and six digits; a trailing "Z" only for UTC.
[[nodiscard]] QString formatTimestamp(const Timestamp &timestamp);
// The same text written as UTF-8 into out (at least 32 bytes); returns the number of bytes written.
qsizetype formatTimestamp(const Timestamp &timestamp, char *out);

// Reads the ISO-8601 forms of the prompt file: a date with or without hyphens, optionally a space or "T" and a
// time with or without colons, a fraction after "." or "," (kept to the microsecond), and a zone ("Z", "z",
// or a sign with hours and optional minutes). A time with a zone becomes UTC. Field values beyond their
// range carry over into the next larger field (month 13 is January of the next year). Nothing when the text
// does not have this form or the moment lies outside the supported range.
[[nodiscard]] std::optional<Timestamp> parseTimestamp(QStringView text);
[[nodiscard]] std::optional<Timestamp> parseTimestamp(std::string_view utf8);
}

Q_DECLARE_METATYPE(lumarquill::Timestamp)
