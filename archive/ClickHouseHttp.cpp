/*
 * Sends SQL to one ClickHouse server over HTTP with libcurl, and returns the answer's text or
 * throws ArchiveError. Query carries the statement in the body, Insert carries it in the URL and
 * the rows in the body; both end in Post. The curl handle is reused between requests, so two
 * threads must not use one object at once.
 */
#include "archive/detail/ClickHouseHttp.h"

#include "archive/detail/ArchiveStore.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace runjournal {
namespace archive {

namespace {

// Curl may call this several times per answer; returning anything but the byte count would abort
// the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Percent-encodes for the URL, "a b" becoming "a%20b". The buffer belongs to curl and goes back
// through curl_free.
std::string Escaped(CURL* curl, const std::string& text) {
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        throw ArchiveError("out of memory");
    std::string out = escaped;
    curl_free(escaped);
    return out;
}

} // namespace

ClickHouseHttp::ClickHouseHttp(const std::string& host, int port)
    : m_Name(host + ":" + std::to_string(port)), m_Base("http://" + m_Name + "/") {
    // Global setup must happen once, before the first handle, even when several threads construct
    // objects.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_Curl = curl_easy_init();
    if (!m_Curl)
        throw ArchiveError("cannot start libcurl");
}

ClickHouseHttp::~ClickHouseHttp() {
    curl_easy_cleanup(static_cast<CURL*>(m_Curl));
}

std::string ClickHouseHttp::Post(const std::string& urlQuery, const std::string& body) {
    CURL* curl = static_cast<CURL*>(m_Curl);
    const std::string url = m_Base + "?" + urlQuery;
    std::string answer;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Curl keeps a pointer, not a copy, so the body must outlive the transfer. The explicit size
    // matters because RowBinary contains zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // A server that stops answering fails the push instead of holding it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Under 1 byte per second for 300 seconds ends the request, which includes a query silent for
    // that long.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 300L);
    // No proxy from the environment: the archive's address is the server.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK)
        throw ArchiveError("clickhouse " + m_Name + ": " +
                           (error[0] ? error : curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Curl reports success for HTTP error codes too; the server's explanation is then in the body.
    if (status != 200) {
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' '))
            answer.pop_back();
        throw ArchiveError("clickhouse " + m_Name + ": HTTP " + std::to_string(status) + ": " +
                           answer);
    }
    return answer;
}

std::string ClickHouseHttp::Query(const std::string& sql, const std::string& settings) {
    return Post(settings, sql);
}

// Only the statement is escaped; settings must already be in name=value URL form.
void ClickHouseHttp::Insert(const std::string& sql, const std::string& data,
                            const std::string& settings) {
    std::string urlQuery = "query=" + Escaped(static_cast<CURL*>(m_Curl), sql);
    if (!settings.empty())
        urlQuery += "&" + settings;
    Post(urlQuery, data);
}

// Unsigned bytes keep UTF-8 out of the control range, so it passes unchanged; a tab becomes \x09.
std::string ClickHouseLiteral(const std::string& text) {
    std::string out = "'";
    for (unsigned char c : text) {
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

} // namespace archive
} // namespace runjournal
