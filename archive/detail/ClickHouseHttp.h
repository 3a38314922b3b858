// One ClickHouse server's HTTP interface, through libcurl.
#pragma once

#include <string>

namespace runjournal {
namespace archive {

class ClickHouseHttp {
public:
    // `host` and `port` of the server's HTTP interface.
    ClickHouseHttp(const std::string& host, int port);
    ~ClickHouseHttp();
    ClickHouseHttp(const ClickHouseHttp&) = delete;
    ClickHouseHttp& operator=(const ClickHouseHttp&) = delete;

    // Runs `sql` and returns the server's answer. `settings` are more URL
    // parameters ("insert_distributed_sync=1"). Throws ArchiveError naming
    // the server and what it said.
    std::string Query(const std::string& sql, const std::string& settings = "");
    // INSERT `sql` (which ends in FORMAT ...) with `data` as its body.
    void Insert(const std::string& sql, const std::string& data, const std::string& settings = "");

    const std::string& Name() const { return m_Name; } // "HOST:PORT"

private:
    std::string Post(const std::string& urlQuery, const std::string& body);

    std::string m_Name;
    std::string m_Base; // http://HOST:PORT/
    void* m_Curl;       // CURL*, kept for its connection
};

// A string literal for ClickHouse's SQL: quoted, with every quote,
// backslash and control byte escaped.
std::string ClickHouseLiteral(const std::string& text);

} // namespace archive
} // namespace runjournal
