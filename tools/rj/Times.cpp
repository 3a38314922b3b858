/*
 * Turns 64-bit nanosecond counts into text and reads command-line times back into them. Both
 * directions go through a count of days since 1970 and a second of the day, converted by a pair of
 * inverse calendar functions that use integer arithmetic alone. The C library is asked only about
 * the local zone: its broken-down time gives the offset when formatting, and mktime gives the
 * instant when parsing. Divisions that may meet negative times round down, so that times before
 * 1970 keep a positive time of day.
 */
#include "tools/rj/Times.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Floor division and its remainder, for times before the epoch.
std::int64_t FloorDiv(std::int64_t value, std::int64_t by) {
    // C++ division rounds towards zero, so a negative remainder means that the quotient is one too
    // high: -1 / 86400 gives 0 with remainder -1, and the result is -1. This holds for a positive
    // divisor, the only kind used here.
    const std::int64_t quotient = value / by;
    return value % by < 0 ? quotient - 1 : quotient;
}

struct Civil {
    std::int64_t year;
    int month, day;
};

// The proleptic Gregorian date of a count of days since 1970-01-01, for
// any count: no calendar function of the C library limits the range.
Civil CivilFromDays(std::int64_t days) {
    // Days are now counted from 1 March of year 0. With years that start in March the leap day
    // comes last, so it shifts no month. For 1970-01-01 the count is 719468: era 4, day 135080 of
    // the era, year 369 of the era.
    days += 719468;
    // 400 Gregorian years always have 146097 days, so the rest of the work is on a non-negative
    // day within one such era.
    const std::int64_t era = FloorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March as 0. Day 306 of the year gives 1532 / 153 = 10, which is
    // January, and its day is 306 - 306 + 1 = 1.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a March-based year but belong to the next calendar year: 369 +
    // 1600 + 1 = 1970.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The inverse, for a local time's offset from UTC.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // January and February count to the year before, as in CivilFromDays: 1970-01-01 becomes year
    // 1969 with day of year 306, and the result is 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Reads an unsigned decimal of exactly `digits` digits at `at`.
bool Digits(const std::string& text, std::size_t& at, std::size_t digits, int& value) {
    // On success `at` stands just after the last digit. Further digits are not looked at here; the
    // caller's test of the next character refuses them.
    value = 0;
    for (std::size_t k = 0; k < digits; ++k, ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9')
            return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

// "-10m", "-1.5h", "-500ms": the span before now, in nanoseconds.
bool ParseAgo(const std::string& text, std::int64_t& ns) {
    if (text.size() < 3 || text[0] != '-')
        return false;
    std::size_t unit = 1;
    while (unit < text.size() && ((text[unit] >= '0' && text[unit] <= '9') || text[unit] == '.'))
        ++unit;
    if (unit == 1)
        return false;
    const double amount = std::strtod(text.substr(1, unit - 1).c_str(), nullptr);
    const std::string name = text.substr(unit);
    static const struct {
        const char* name;
        double ns;
    } units[] = {{"ms", 1e6},      {"s", 1e9},      {"sec", 1e9},      {"m", 60e9},
                 {"min", 60e9},    {"h", 3.6e12},   {"hour", 3.6e12},  {"d", 86.4e12},
                 {"day", 86.4e12}, {"w", 604.8e12}, {"week", 604.8e12}};
    for (const auto& u : units) {
        // Each name is also taken with an "s" added, so "-2hours" matches "hour".
        if (name == u.name || name == std::string(u.name) + "s") {
            const double value = amount * u.ns;
            // The limit lies just under the largest 64-bit value, so the cast below is defined.
            // "-1.5h" gives 5.4e12, while "-16000w" gives about 9.7e18 and is refused.
            if (!(value < 9.2e18))
                return false;
            ns = static_cast<std::int64_t>(value);
            return true;
        }
    }
    return false;
}

} // namespace

std::string FormatDuration(std::int64_t ns) {
    char text[64];
    const double value = static_cast<double>(ns);
    // The magnitude unsigned: the negation of the lowest value does not fit.
    const std::uint64_t magnitude =
        ns < 0 ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
    // The minute and hour forms print the unsigned magnitude and need the sign apart; the shorter
    // forms print the signed value. 125 s gives "2 min 5 s", and -3720 s gives "-1 h 2 min".
    const char* sign = ns < 0 ? "-" : "";
    if (magnitude < 1000)
        std::snprintf(text, sizeof text, "%lld ns", static_cast<long long>(ns));
    else if (magnitude < 1000000)
        std::snprintf(text, sizeof text, "%.3g \xc2\xb5s", value / 1e3);
    else if (magnitude < 1000000000)
        std::snprintf(text, sizeof text, "%.3g ms", value / 1e6);
    else if (magnitude < 60000000000ULL)
        std::snprintf(text, sizeof text, "%.3g s", value / 1e9);
    else if (magnitude < 3600000000000ULL)
        std::snprintf(text, sizeof text, "%s%llu min %llu s", sign,
                      static_cast<unsigned long long>(magnitude / 60000000000ULL),
                      static_cast<unsigned long long>(magnitude / 1000000000ULL % 60));
    else
        std::snprintf(text, sizeof text, "%s%llu h %llu min", sign,
                      static_cast<unsigned long long>(magnitude / 3600000000000ULL),
                      static_cast<unsigned long long>(magnitude / 60000000000ULL % 60));
    return text;
}

std::string FormatTime(std::int64_t epochNs, TimeZone zone) {
    // Rounding down pairs with the remainder made positive below: -1 ns is second -1 with 999999
    // microseconds, shown as 23:59:59.999999 on 1969-12-31.
    const std::int64_t seconds = FloorDiv(epochNs, 1000000000);
    // Taken with % and not as epochNs - seconds * 1000000000, a product that overflows near the
    // lowest value.
    const std::int64_t remainder = epochNs % 1000000000; // the sign of epochNs
    const std::int64_t micros = (remainder < 0 ? remainder + 1000000000 : remainder) / 1000;
    std::int64_t shown = seconds; // the wall clock's seconds, in the zone
    std::int64_t offset = 0;      // of the zone from UTC, in seconds
    if (zone == TimeZone::LOCAL) {
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
#if defined(_WIN32)
        // The comparison catches a time_t too narrow to hold the seconds.
        const bool known = t == seconds && localtime_s(&local, &t) == 0;
#else
        const bool known = t == seconds && localtime_r(&t, &local) != nullptr;
#endif
        if (!known)
            return std::to_string(epochNs) + " ns";
        // The local date and time are read as if they were UTC, so the difference from the real
        // seconds is the zone's offset: 17:34:12 shown for 16:34:12 UTC gives 3600, printed as
        // +01:00.
        shown = DaysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday) * 86400 +
                local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        offset = shown - seconds;
    }
    const std::int64_t days = FloorDiv(shown, 86400);
    const std::int64_t secondOfDay = shown - days * 86400;
    const Civil date = CivilFromDays(days);
    char text[96];
    int length =
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d.%06lld",
                      static_cast<long long>(date.year), date.month, date.day,
                      static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                      static_cast<int>(secondOfDay % 60), static_cast<long long>(micros));
    if (zone == TimeZone::UTC) {
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "Z");
    } else {
        const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%c%02d:%02d",
                      offset < 0 ? '-' : '+', static_cast<int>(minutes / 60),
                      static_cast<int>(minutes % 60));
    }
    return text;
}

// A result of false leaves epochNs untouched, since it is written only once the whole text has
// been accepted.
bool ParseTime(const std::string& text, TimeZone zone, std::int64_t nowNs, std::int64_t& epochNs) {
    if (text == "now") {
        epochNs = nowNs;
        return true;
    }
    std::int64_t ago = 0;
    if (ParseAgo(text, ago)) {
        epochNs = nowNs - ago;
        return true;
    }
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Each size test stands before the read of its separator, and `at` moves past the separator in
    // the same step.
    if (!Digits(text, at, 4, year) || at >= text.size() || text[at++] != '-' ||
        !Digits(text, at, 2, month) || at >= text.size() || text[at++] != '-' ||
        !Digits(text, at, 2, day) || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    std::int64_t fraction = 0; // nanoseconds
    if (at < text.size() && (text[at] == ' ' || text[at] == 'T')) {
        ++at;
        if (!Digits(text, at, 2, hour) || at >= text.size() || text[at++] != ':' ||
            !Digits(text, at, 2, minute) || hour > 23 || minute > 59)
            return false;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!Digits(text, at, 2, second) || second > 60)
                return false;
            if (at < text.size() && text[at] == '.') {
                // Each digit weighs a tenth of the one before: ".5" gives 500000000. After nine
                // digits the scale is 0, so further digits are read but add nothing.
                std::int64_t scale = 100000000;
                for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
                    fraction += (text[at] - '0') * scale;
                    scale /= 10;
                }
            }
        }
    }
    // Seconds of the wall clock in the zone the text is in.
    const std::int64_t wall =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    std::int64_t seconds = wall;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        // A zone ahead of UTC has a later wall clock, so its offset is subtracted: 17:34+01:00 is
        // 16:34 UTC. An offset or "Z" in the text takes precedence over `zone`.
        const int sign = text[at++] == '-' ? -1 : 1;
        int offsetHours = 0, offsetMinutes = 0;
        if (!Digits(text, at, 2, offsetHours) || at >= text.size() || text[at++] != ':' ||
            !Digits(text, at, 2, offsetMinutes))
            return false;
        seconds = wall - sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else if (zone == TimeZone::LOCAL) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // A negative value lets mktime find out whether daylight saving time applies on that date.
        local.tm_isdst = -1;
        const std::time_t t = std::mktime(&local);
        if (t == static_cast<std::time_t>(-1))
            return false;
        seconds = static_cast<std::int64_t>(t);
    }
    // Anything left over refuses the text, so "2026-12-18 16:34x" is not read as 16:34.
    if (at != text.size())
        return false;
    // Held at the ends of the range: nanoseconds since 1970 reach only 1677 to 2262.
    if (__builtin_mul_overflow(seconds, 1000000000, &epochNs) ||
        __builtin_add_overflow(epochNs, fraction, &epochNs))
        epochNs = seconds < 0 ? INT64_MIN : INT64_MAX;
    return true;
}
