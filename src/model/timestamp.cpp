/*
 * Converts between calendar fields, text and one signed count of microseconds since
 * 1970-01-01T00:00, using 64-bit integer calendar arithmetic. Text goes through TimestampParser,
 * whose fields become a day count in daysFromCivil and then a range-checked Timestamp; formatting
 * goes back the same way through civilFromDays. A local count stands for the fields shown on the
 * clock, not for elapsed time, so a time zone matters only where a QDateTime takes part. Counts
 * before 1970 are negative, which is why days and remainders are taken with floorDiv and floorMod.
 */
#include "model/timestamp.h"

#include <chrono>

namespace lumarquill
{
namespace
{
constexpr qint64 microsecondsPerSecond = 1000000;
constexpr qint64 julianDayOfEpoch = 2440588; // 1970-01-01

// Rounds down where the built-in division rounds toward zero: one microsecond before 1970 is day
// -1, not day 0.
constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// For a positive b the result lies in 0..b-1, also for a negative a: floorMod(-1, 1000) is 999.
constexpr qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12), after H. Hinnant's civil algorithms.
constexpr qint64 daysFromCivil(qint64 year, qint64 month, qint64 day)
{
    // January and February count as the end of the year before, which puts the leap day last in a
    // year that starts in March.
    year -= month <= 2;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    // The days before a month counted from March: 0 for March, 31 for April, 61 for May.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself, era 4 gives 584388 and dayOfEra is 135080, which together make 719468 and
    // so day 0.
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

// The inverse of daysFromCivil, working on the same years that start in March.
constexpr Civil civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: day 146096 gives year 399 with it, but 400 without.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    // mp 0 is March and 10 and 11 are January and February, which belong to the next calendar
    // year; hence the year plus one below.
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

// This is 8.64e18, below the 64-bit limit of about 9.22e18, so sums slightly past the range can
// still be formed and then refused.
constexpr qint64 maxMicroseconds = Timestamp::maxDaysFromEpoch * Timestamp::microsecondsPerDay;

bool inRange(qint64 micros)
{
    return micros >= -maxMicroseconds && micros <= maxMicroseconds;
}

// Fills from the right, padding with zeros and dropping digits beyond width. The value must not be
// negative, as its remainders would not give digits. Returns the place after the last digit, so
// that calls can follow one another.
char *writeDigits(char *out, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// A hand-written matcher for the time stamp pattern
//   ^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?
//    ( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$
// with the same greedy, backtracking choices a regular expression engine makes. Only the year's digit count
// can need backtracking; every later choice is decided by the next character.
template<typename Char>
class TimestampParser
{
public:
    TimestampParser(const Char *text, qsizetype size)
        : m_text(text)
        , m_size(size)
    {
    }

    std::optional<Timestamp> parse()
    {
        qsizetype pos = 0;
        int sign = 1;
        if (pos < m_size && (at(pos) == '+' || at(pos) == '-')) {
            sign = at(pos) == '-' ? -1 : 1;
            ++pos;
        }
        qsizetype digits = 0;
        while (digits < 6 && pos + digits < m_size && isDigit(at(pos + digits)))
            ++digits;
        // The longest year is tried first. For "20240305", year 202403 leaves only "05" and year
        // 20240 leaves "305", both too short for a month and a day; year 2024 then fits. Fewer
        // than four digits never enter the loop.
        for (qsizetype yearDigits = digits; yearDigits >= 4; --yearDigits) {
            if (std::optional<Timestamp> result = parseAfterYear(pos + yearDigits, sign * number(pos, yearDigits)))
                return result;
        }
        return std::nullopt;
    }

private:
    [[nodiscard]] char16_t at(qsizetype pos) const { return char16_t(m_text[pos]); }
    static bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

    [[nodiscard]] bool twoDigits(qsizetype pos) const { return pos + 1 < m_size && isDigit(at(pos)) && isDigit(at(pos + 1)); }

    // Checks nothing itself: callers have already made sure that count digits lie at pos.
    [[nodiscard]] qint64 number(qsizetype pos, qsizetype count) const
    {
        qint64 value = 0;
        for (qsizetype i = 0; i < count; ++i)
            value = value * 10 + (at(pos + i) - '0');
        return value;
    }

    bool optionalChar(qsizetype &pos, char16_t c) const
    {
        if (pos < m_size && at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    }

    // Matches everything after the year up to the end of the text, or returns nothing, upon which
    // parse tries a shorter year.
    std::optional<Timestamp> parseAfterYear(qsizetype pos, qint64 year) const
    {
        optionalChar(pos, u'-');
        if (!twoDigits(pos))
            return std::nullopt;
        const qint64 month = number(pos, 2);
        pos += 2;
        optionalChar(pos, u'-');
        if (!twoDigits(pos))
            return std::nullopt;
        const qint64 day = number(pos, 2);
        pos += 2;

        qint64 hour = 0, minute = 0, second = 0, fraction = 0;
        bool utc = false;
        if (pos < m_size) {
            if (at(pos) != ' ' && at(pos) != 'T')
                return std::nullopt;
            ++pos;
            if (!twoDigits(pos))
                return std::nullopt;
            hour = number(pos, 2);
            pos += 2;
            // The order of the tests keeps the fields nested: seconds are read only after minutes,
            // and a fraction only after seconds. In "T14.5" the point is therefore left over and
            // the end check refuses the text.
            if (readColonPair(pos, minute) && readColonPair(pos, second) && pos < m_size && (at(pos) == '.' || at(pos) == ',')) {
                // pos stays on the separator while the digits are read. Missing digits count as
                // zeros: ".12" gives 120000.
                qsizetype end = pos + 1;
                while (end < m_size && isDigit(at(end)))
                    ++end;
                if (end == pos + 1)
                    return std::nullopt; // a separator without digits matches nothing that may follow
                // Kept to the microsecond: the first six digits, the rest dropped.
                for (qsizetype i = 0; i < 6; ++i)
                    fraction = fraction * 10 + (pos + 1 + i < end ? at(pos + 1 + i) - '0' : 0);
                // Passes over the whole run of digits, not just the six used, so that a zone after
                // it is still found.
                pos = end;
            }
            if (pos < m_size) {
                // A trial position: pos moves only once a zone is matched, so a lone trailing
                // space stays unread and fails the end check.
                qsizetype zone = pos;
                optionalChar(zone, u' ');
                if (zone < m_size && (at(zone) == 'z' || at(zone) == 'Z')) {
                    pos = zone + 1;
                    utc = true;
                } else if (zone < m_size && (at(zone) == '+' || at(zone) == '-')) {
                    const qint64 zoneSign = at(zone) == '-' ? -1 : 1;
                    ++zone;
                    if (!twoDigits(zone))
                        return std::nullopt;
                    qint64 offset = number(zone, 2) * 60;
                    zone += 2;
                    qint64 offsetMinutes = 0;
                    if (readColonPair(zone, offsetMinutes))
                        offset += offsetMinutes;
                    pos = zone;
                    // Minutes may turn negative here; the sum below borrows from the hours and
                    // days. "14:07+02:00" gives 7 - 120 = -113, and 14 * 60 - 113 = 727 minutes is
                    // 12:07 UTC.
                    minute -= zoneSign * offset;
                    utc = true;
                }
            }
        }
        if (pos != m_size)
            return std::nullopt;

        // Fields past their range carry over, month first so the day count starts from a real month.
        const qint64 months = year * 12 + (month - 1);
        // Month 13 of 2023 makes 24288 months, which is month 1 of 2024. The day is added
        // afterwards, so 30 February 2024 becomes 1 March.
        const qint64 days = daysFromCivil(floorDiv(months, 12), floorMod(months, 12) + 1, 1) + (day - 1);
        // Bounds the days before they are multiplied, which keeps the product within 64 bits. The
        // two spare days are there because the hours or the zone can bring a day just below the
        // limit back into range; fromWallMicroseconds applies the exact limit.
        if (days > Timestamp::maxDaysFromEpoch + 2 || days < -Timestamp::maxDaysFromEpoch - 2)
            return std::nullopt;
        const qint64 micros = days * Timestamp::microsecondsPerDay + ((hour * 60 + minute) * 60 + second) * microsecondsPerSecond + fraction;
        return Timestamp::fromWallMicroseconds(micros, utc);
    }

    // ":?(\d\d)" — optional colon, then two digits. Leaves pos unchanged when absent.
    bool readColonPair(qsizetype &pos, qint64 &value) const
    {
        qsizetype p = pos;
        optionalChar(p, u':');
        if (!twoDigits(p))
            return false;
        value = number(p, 2);
        pos = p + 2;
        return true;
    }

    const Char *m_text;
    qsizetype m_size;
};
}

Timestamp Timestamp::now()
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // QDateTime supplies the local offset but holds only milliseconds. One clock reading is split
    // in two, and the microseconds left over are added below; a second reading could belong to
    // another millisecond.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(floorDiv(micros, 1000), Qt::LocalTime);
    Timestamp result = fromDateTime(local);
    result.m_micros += floorMod(micros, 1000);
    return result;
}

Timestamp Timestamp::nowUtc()
{
    using namespace std::chrono;
    // The system clock already counts from 1970 in UTC, so no conversion is needed.
    return Timestamp(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count(), true);
}

Timestamp Timestamp::toUtc() const
{
    if (m_utc)
        return *this;
    // The trip through QDateTime loses the microseconds below the millisecond; the next step puts
    // them back, unchanged by an offset of whole milliseconds.
    Timestamp result = fromDateTime(toDateTime().toUTC());
    result.m_micros += floorMod(m_micros, 1000);
    return result;
}

std::optional<Timestamp> Timestamp::fromFields(int year, int month, int day, int hour, int minute, int second, int microsecond,
                                               bool utc)
{
    // The month must be checked before daysFromCivil, which expects 1..12. The day has only its
    // lower bound checked here.
    if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || microsecond < 0 || microsecond >= microsecondsPerSecond)
        return std::nullopt;
    const qint64 days = daysFromCivil(year, month, day);
    // A day past the month's end comes back as another date: 30 February 2023 returns as 2 March.
    // Unlike parsed text, fields given here do not carry over.
    if (civilFromDays(days).day != day)
        return std::nullopt; // e.g. 30 February
    return fromWallMicroseconds(days * microsecondsPerDay + ((hour * 60LL + minute) * 60 + second) * microsecondsPerSecond + microsecond,
                                utc);
}

std::optional<Timestamp> Timestamp::fromWallMicroseconds(qint64 microseconds, bool utc)
{
    // Both ends of the range are themselves allowed.
    if (!inRange(microseconds))
        return std::nullopt;
    return Timestamp(microseconds, utc);
}

Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    // A QDateTime with a fixed offset or a named zone also counts as UTC and is converted; only
    // plain local time keeps its fields as they are.
    const bool utc = dateTime.timeSpec() != Qt::LocalTime;
    const QDateTime fields = utc ? dateTime.toUTC() : dateTime;
    const qint64 days = fields.date().toJulianDay() - julianDayOfEpoch;
    return Timestamp(days * microsecondsPerDay + qint64(fields.time().msecsSinceStartOfDay()) * 1000, utc);
}

int Timestamp::year() const
{
    return int(civilFromDays(floorDiv(m_micros, microsecondsPerDay)).year);
}

QDate Timestamp::date() const
{
    return QDate::fromJulianDay(floorDiv(m_micros, microsecondsPerDay) + julianDayOfEpoch);
}

QTime Timestamp::time() const
{
    // One microsecond before 1970 gives 23:59:59.999, since the remainder counts from the start of
    // its own day and the division drops the rest.
    return QTime::fromMSecsSinceStartOfDay(int(floorMod(m_micros, microsecondsPerDay) / 1000));
}

int Timestamp::microsecond() const
{
    return int(floorMod(m_micros, microsecondsPerSecond));
}

QDateTime Timestamp::toDateTime() const
{
    return QDateTime(date(), time(), m_utc ? Qt::UTC : Qt::LocalTime);
}

qsizetype formatTimestamp(const Timestamp &timestamp, char *out)
{
    const qint64 micros = timestamp.wallMicroseconds();
    const Civil civil = civilFromDays(floorDiv(micros, Timestamp::microsecondsPerDay));
    const qint64 ofDay = floorMod(micros, Timestamp::microsecondsPerDay);
    char *p = out;
    if (civil.year >= -9999 && civil.year <= 9999) {
        if (civil.year < 0)
            *p++ = '-';
        p = writeDigits(p, civil.year < 0 ? -civil.year : civil.year, 4);
    } else {
        *p++ = civil.year < 0 ? '-' : '+';
        // Six digits hold every year of the supported range, and since parse tries the longest
        // year first, all six are read back as the year.
        p = writeDigits(p, civil.year < 0 ? -civil.year : civil.year, 6);
    }
    *p++ = '-';
    p = writeDigits(p, civil.month, 2);
    *p++ = '-';
    p = writeDigits(p, civil.day, 2);
    *p++ = 'T';
    const qint64 seconds = ofDay / microsecondsPerSecond;
    p = writeDigits(p, seconds / 3600, 2);
    *p++ = ':';
    p = writeDigits(p, seconds / 60 % 60, 2);
    *p++ = ':';
    p = writeDigits(p, seconds % 60, 2);
    *p++ = '.';
    const qint64 fraction = ofDay % microsecondsPerSecond;
    p = writeDigits(p, fraction / 1000, 3);
    // 120000 is written as ".120" only; parsing fills the missing digits with zeros, so the value
    // survives the round trip.
    if (fraction % 1000 != 0)
        p = writeDigits(p, fraction % 1000, 3);
    if (timestamp.isUtc())
        *p++ = 'Z';
    return p - out;
}

QString formatTimestamp(const Timestamp &timestamp)
{
    // The longest text takes 30 bytes: sign, six-digit year, six-digit fraction and "Z". No
    // terminating zero is written, so the returned length must be passed on.
    char buffer[32];
    return QString::fromLatin1(buffer, formatTimestamp(timestamp, buffer));
}

std::optional<Timestamp> parseTimestamp(QStringView text)
{
    return TimestampParser<char16_t>(text.utf16(), text.size()).parse();
}

std::optional<Timestamp> parseTimestamp(std::string_view utf8)
{
    // Non-ASCII bytes never match the pattern, so UTF-8 can be read byte by byte.
    return TimestampParser<unsigned char>(reinterpret_cast<const unsigned char *>(utf8.data()), qsizetype(utf8.size())).parse();
}
}
