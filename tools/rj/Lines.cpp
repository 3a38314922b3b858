#include "tools/rj/Lines.h"

#include "report/LogItem.h"

#include <cstdio>
#include <cstring>
#include <ctime>

std::string FormatDuration(std::int64_t ns) {
    char text[48];
    const double value = static_cast<double>(ns);
    const std::int64_t magnitude = ns < 0 ? -ns : ns;
    if (magnitude < 1000)
        std::snprintf(text, sizeof text, "%lld ns", static_cast<long long>(ns));
    else if (magnitude < 1000000)
        std::snprintf(text, sizeof text, "%.3g \xc2\xb5s", value / 1e3);
    else if (magnitude < 1000000000)
        std::snprintf(text, sizeof text, "%.3g ms", value / 1e6);
    else if (magnitude < 60000000000LL)
        std::snprintf(text, sizeof text, "%.3g s", value / 1e9);
    else if (magnitude < 3600000000000LL)
        std::snprintf(text, sizeof text, "%lld min %lld s",
                      static_cast<long long>(ns / 60000000000LL),
                      static_cast<long long>(ns / 1000000000 % 60));
    else
        std::snprintf(text, sizeof text, "%lld h %lld min",
                      static_cast<long long>(ns / 3600000000000LL),
                      static_cast<long long>(ns / 60000000000LL % 60));
    return text;
}

std::string FormatTime(std::int64_t epochNs) {
    const std::time_t seconds = static_cast<std::time_t>(epochNs / 1000000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char clock[32];
    std::strftime(clock, sizeof clock, "%Y-%m-%d %H:%M:%S", &local);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%06lld", clock,
                  static_cast<long long>(epochNs % 1000000000 / 1000));
    return text;
}

std::string TextFormLine(const LogItem& item, int depth) {
    std::string line;
    if (depth > 0)
        line.append(static_cast<std::size_t>(depth) * 4, ' ');
    const LogItem::Type type = item.GetType();
    if (type == LogItem::MESSAGE) {
        line += LogItem::GetStatusName(item.GetStatus());
        line += ": ";
    } else if (type != LogItem::UNKNOWN && type != LogItem::ROOT) {
        line += LogItem::GetTextFormTypeName(type);
        line += ": ";
    }
    line += item.GetDescr().c_str(); // up to a NUL, as the text form
    line += ' ';
    if (item.GetSaved() != LogItem::NONE) {
        line += '(';
        line += LogItem::GetSavedName(item.GetSaved());
        line += ") ";
    }
    return line;
}
