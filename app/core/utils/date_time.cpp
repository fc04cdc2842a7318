#include "core/utils/date_time.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace kv::core {

namespace {

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// ISO-8601 counts a year 0 (1 BC); QDate goes from -1 straight to 1.
int isoYear(const QDate& date)
{
    return date.year() > 0 ? date.year() : date.year() + 1;
}

int qDateYear(int isoYear)
{
    return isoYear > 0 ? isoYear : isoYear - 1;
}

// Four digits for years 0 to 9999, else a sign and six digits.
QString yearText(int year)
{
    if (year >= 0 && year <= 9999)
        return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    const QString digits = QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

std::optional<int64_t> convertLocal(const QDate& date, const QTime& time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    return local.isValid() ? std::optional<int64_t>(local.toMSecsSinceEpoch()) : std::nullopt;
}

// A local wall-clock time as milliseconds since the epoch, or none when it is no valid time.
// The C library looks at the zone file on every conversion, which made reading thousands of
// stored dates slow. Dates of one list mostly share their minute, so each thread remembers the
// last minute it met and, from the second time it meets it, when the zone's offset is the same
// all through that minute, its start.
std::optional<int64_t> localMilliseconds(const QDate& date, int hour, int minute, int second)
{
    struct Minute {
        QDate date;
        int hour = -1;
        int minute = -1;
        std::string zone;
        bool checked = false;
        std::optional<int64_t> start; // set when the whole minute has one offset
    };
    thread_local Minute last;
    const char* zoneVariable = std::getenv("TZ");
    const std::string zone = zoneVariable ? zoneVariable : "";
    if (last.date != date || last.hour != hour || last.minute != minute || last.zone != zone) {
        last = Minute{date, hour, minute, zone, false, std::nullopt};
        return convertLocal(date, QTime(hour, minute, second));
    }
    if (!last.checked) {
        const std::optional<int64_t> start = convertLocal(date, QTime(hour, minute));
        const std::optional<int64_t> end = convertLocal(date, QTime(hour, minute, 59));
        if (start && end && *end - *start == 59'000)
            last.start = start;
        last.checked = true;
    }
    if (!last.start)
        return convertLocal(date, QTime(hour, minute, second));
    return *last.start + int64_t(second) * 1000;
}

struct IsoFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int64_t micros = 0;
    std::optional<int> offsetSeconds; // none: local time
};

// Reads the ISO-8601 forms parseIso() takes, by hand: lists of thousands of stored dates are
// read at a time, and a regular expression with its captured texts made that slow.
class IsoReader {
public:
    explicit IsoReader(QStringView text) : m_text(text) {}

    std::optional<IsoFields> read()
    {
        IsoFields f;
        const bool negative = take(u'-');
        if (!negative)
            take(u'+');
        const std::optional<int64_t> year = digits(4, 6);
        if (!year || !take(u'-') || !number(2, f.month) || !take(u'-') || !number(2, f.day))
            return std::nullopt;
        f.year = int(negative ? -*year : *year);
        if (atEnd())
            return f;
        if (!(take(u'T') || take(u' ')) || !number(2, f.hour) || !take(u':') || !number(2, f.minute))
            return std::nullopt;
        if (take(u':')) {
            if (!number(2, f.second))
                return std::nullopt;
            if (take(u'.') || take(u','))
                if (!fraction(f.micros))
                    return std::nullopt;
        }
        while (!atEnd() && isBlank(m_text[m_at]))
            ++m_at;
        if (atEnd())
            return f;
        if (take(u'Z') || take(u'z')) {
            f.offsetSeconds = 0;
        } else if (const bool behind = take(u'-'); behind || take(u'+')) {
            int hours = 0;
            int minutes = 0;
            if (!number(2, hours))
                return std::nullopt;
            if (!atEnd()) {
                take(u':');
                if (!number(2, minutes))
                    return std::nullopt;
            }
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            f.offsetSeconds = (behind ? -1 : 1) * (hours * 60 + minutes) * 60;
        }
        return atEnd() ? std::optional<IsoFields>(f) : std::nullopt;
    }

private:
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
    // Blanks allowed before the zone: ASCII spaces, tabs and line ends.
    static bool isBlank(QChar c)
    {
        const char16_t u = c.unicode();
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    bool take(char16_t c)
    {
        if (atEnd() || m_text[m_at].unicode() != c)
            return false;
        ++m_at;
        return true;
    }
    // A whole run of `least` to `most` digits.
    std::optional<int64_t> digits(int least, int most)
    {
        int64_t value = 0;
        int count = 0;
        while (!atEnd() && isDigit(m_text[m_at])) {
            if (++count > most)
                return std::nullopt;
            value = value * 10 + (m_text[m_at].unicode() - u'0');
            ++m_at;
        }
        return count >= least ? std::optional<int64_t>(value) : std::nullopt;
    }
    // Exactly `count` digits.
    bool number(int count, int& out)
    {
        int value = 0;
        for (int n = 0; n < count; ++n, ++m_at) {
            if (atEnd() || !isDigit(m_text[m_at]))
                return false;
            value = value * 10 + (m_text[m_at].unicode() - u'0');
        }
        out = value;
        return true;
    }
    // 1 to 6 fraction digits, as microseconds.
    bool fraction(int64_t& micros)
    {
        const qsizetype start = m_at;
        const std::optional<int64_t> value = digits(1, 6);
        if (!value)
            return false;
        micros = *value;
        for (qsizetype n = m_at - start; n < 6; ++n)
            micros *= 10;
        return true;
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

DateTime DateTime::now()
{
    using namespace std::chrono;
    return DateTime(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

DateTime DateTime::fromQDateTime(const QDateTime& dateTime)
{
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

DateTime DateTime::fromTimestamp(int64_t seconds, int64_t nanoseconds)
{
    return DateTime(seconds * 1'000'000 + nanoseconds / 1000);
}

int64_t DateTime::millisecondsSinceEpoch() const
{
    return floorDiv(m_micros, 1000);
}

QDateTime DateTime::toLocalQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::LocalTime);
}

QString DateTime::format(QChar separator) const
{
    const QDateTime local = toLocalQDateTime();
    const int64_t micros = m_micros - millisecondsSinceEpoch() * 1000;
    const QDate date = local.date();
    const QTime time = local.time();
    QString text = QStringLiteral("%1-%2-%3%4%5:%6:%7.%8")
                       .arg(yearText(isoYear(date)))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(separator)
                       .arg(time.hour(), 2, 10, QLatin1Char('0'))
                       .arg(time.minute(), 2, 10, QLatin1Char('0'))
                       .arg(time.second(), 2, 10, QLatin1Char('0'))
                       .arg(time.msec(), 3, 10, QLatin1Char('0'));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

QString DateTime::toIsoString() const
{
    return format(QLatin1Char('T'));
}

QString DateTime::toString() const
{
    return format(QLatin1Char(' '));
}

std::optional<DateTime> DateTime::parseIso(const QString& text)
{
    IsoReader reader(QStringView(text).trimmed());
    const std::optional<IsoFields> fields = reader.read();
    if (!fields)
        return std::nullopt;
    const QDate date(qDateYear(fields->year), fields->month, fields->day);
    if (!date.isValid() || fields->hour > 23 || fields->minute > 59 || fields->second > 59)
        return std::nullopt;
    if (!fields->offsetSeconds) {
        const std::optional<int64_t> local = localMilliseconds(date, fields->hour, fields->minute, fields->second);
        if (!local)
            return std::nullopt;
        return DateTime(*local * 1000 + fields->micros);
    }
    const QDateTime base(date, QTime(fields->hour, fields->minute, fields->second), Qt::OffsetFromUTC,
                         *fields->offsetSeconds);
    if (!base.isValid())
        return std::nullopt;
    return DateTime(base.toMSecsSinceEpoch() * 1000 + fields->micros);
}

size_t qHash(const DateTime& dateTime, size_t seed)
{
    return ::qHash(dateTime.microsecondsSinceEpoch(), seed);
}

} // namespace kv::core
