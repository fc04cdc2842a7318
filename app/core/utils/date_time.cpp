#include "core/utils/date_time.h"

#include <QRegularExpression>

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
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-]?\\d{4,6})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,6}))?)?"
        "\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(qDateYear(match.captured(1).toInt()), match.captured(2).toInt(), match.captured(3).toInt());
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    QString fraction = match.captured(7);
    const int64_t fractionMicros = fraction.isEmpty() ? 0 : fraction.leftJustified(6, QLatin1Char('0')).toLongLong();

    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        const std::optional<int64_t> local = localMilliseconds(date, hour, minute, second);
        if (!local)
            return std::nullopt;
        return DateTime(*local * 1000 + fractionMicros);
    }
    QDateTime base;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        base = QDateTime(date, QTime(hour, minute, second), Qt::UTC);
    } else {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int offsetHours = digits.left(2).toInt();
        const int offsetMinutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        int offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offsetSeconds = -offsetSeconds;
        base = QDateTime(date, QTime(hour, minute, second), Qt::OffsetFromUTC, offsetSeconds);
    }
    if (!base.isValid())
        return std::nullopt;
    return DateTime(base.toMSecsSinceEpoch() * 1000 + fractionMicros);
}

size_t qHash(const DateTime& dateTime, size_t seed)
{
    return ::qHash(dateTime.microsecondsSinceEpoch(), seed);
}

} // namespace kv::core
