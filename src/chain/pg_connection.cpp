// The libpq connection: every failure becomes an EChainError with libpq's own words.
#include "chain/pg_connection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zentova {

namespace {

// Settings a connection gets unless the shop's settings name them.
const std::map<std::string, std::string>& ConnectionDefaults()
{
    // The map is built once, on first use, and shared by every connection. The constructor copies
    // it, so changes a caller makes never reach the next connection.
    static const std::map<std::string, std::string> defaults = {
        // Encrypted whenever the server offers it; "verify-full" with "sslrootcert" checks the
        // server's certificate and name.
        {"sslmode", "prefer"},
        {"connect_timeout", "10"},
        {"keepalives", "1"},
        {"keepalives_idle", "20"},
        {"keepalives_interval", "5"},
        {"keepalives_count", "3"},
        // A write the network never acknowledges fails within this time instead of hanging.
        {"tcp_user_timeout", "60000"},
        {"application_name", "zentova-ship"},
        // The shops' texts are single bytes; Latin-1 carries every byte value there and back.
        {"client_encoding", "LATIN1"},
    };
    return defaults;
}

// Drops the newline and spaces that libpq leaves after its messages, so "connection refused\n"
// becomes "connection refused". A null or blank text becomes a fixed sentence, so an EChainError
// never carries an empty message.
std::string TrimmedError(const char* text)
{
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? std::string("The central database did not answer.") : message;
}

} // namespace

// The result is cleared only here and in the move assignment. A moved-from object holds null, so
// each libpq result is cleared exactly once.
TPgResult::~TPgResult()
{
    if (m_result)
        PQclear(m_result);
}

// Without the self-check, assigning an object to itself would clear its result and then keep the
// freed pointer.
TPgResult& TPgResult::operator=(TPgResult&& other) noexcept
{
    if (this != &other) {
        if (m_result)
            PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

// A default-constructed result holds null. It reports zero rows instead of passing null to libpq.
int TPgResult::Rows() const
{
    return m_result ? PQntuples(m_result) : 0;
}

// The copy takes exactly PQgetlength bytes instead of reading up to a terminator.
std::string TPgResult::Text(int row, int column) const
{
    const char* value = PQgetvalue(m_result, row, column);
    return std::string(value, static_cast<std::size_t>(PQgetlength(m_result, row, column)));
}

bool TPgResult::IsNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

// Parses the field's decimal text. When the text is not a number, such as the empty text of a
// NULL, the value stays 0.
std::int64_t TPgResult::Integer(int row, int column) const
{
    const std::string text = Text(row, column);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// strtod on an empty or unparsable field gives 0.0.
double TPgResult::Double(int row, int column) const
{
    return std::strtod(Text(row, column).c_str(), nullptr);
}

// PQcmdTuples gives the count as text, for example "3" after "UPDATE 3". It is empty for
// statements that report no count, and that case gives 0.
std::int64_t TPgResult::Affected() const
{
    const char* text = m_result ? PQcmdTuples(m_result) : "";
    return text[0] ? std::strtoll(text, nullptr, 10) : 0;
}

// The defaults go in first and the caller's keywords overwrite them. For example, sslmode
// "verify-full" replaces "prefer", and keywords the caller leaves out keep their defaults.
TPgConnection::TPgConnection(const std::map<std::string, std::string>& keywords)
{
    std::map<std::string, std::string> all = ConnectionDefaults();
    for (const auto& [key, value] : keywords)
        all[key] = value;
    // libpq takes two parallel arrays ended by null. The pointers stay valid because `all`
    // outlives the call.
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : all) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_connection = PQconnectdbParams(keys.data(), values.data(), 0);
    if (m_connection == nullptr)
        throw EChainError("Out of memory while connecting to the central database.");
    // A constructor that throws gets no destructor call. The failed connection is therefore
    // finished here, and the pointer cleared, before the throw.
    if (PQstatus(m_connection) != CONNECTION_OK) {
        const std::string message = TrimmedError(PQerrorMessage(m_connection));
        PQfinish(m_connection);
        m_connection = nullptr;
        throw EChainError(message);
    }
    // The server's notices ("already exists, skipping") are no news to anybody.
    PQsetNoticeProcessor(m_connection, [](void*, const char*) {}, nullptr);
}

TPgConnection::~TPgConnection()
{
    if (m_connection)
        PQfinish(m_connection);
}

// The caller's words come first, then libpq's latest error on this connection, for example "The
// rows could not be sent: " followed by the server's reason.
void TPgConnection::Fail(const std::string& what) const
{
    throw EChainError(what + TrimmedError(PQerrorMessage(m_connection)));
}

// Parameters travel as text. An empty optional becomes a null pointer, which libpq sends as SQL
// NULL.
TPgResult TPgConnection::Exec(const std::string& sql, const TPgParams& params)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    // Without parameters a text may hold several statements (a migration does).
    pg_result* raw = params.empty() ? PQexec(m_connection, sql.c_str())
                                    : PQexecParams(m_connection, sql.c_str(), static_cast<int>(values.size()),
                                                   nullptr, values.data(), nullptr, nullptr, 0);
    // The result is wrapped before the status check, so a throw below still frees it.
    TPgResult result(raw);
    // A null result, from running out of memory or a lost link, counts as a fatal error. Its
    // message then comes from the connection rather than the result.
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw EChainError(TrimmedError(raw ? PQresultErrorMessage(raw) : PQerrorMessage(m_connection)));
    return result;
}

void TPgConnection::CopyIn(const std::string& copySql, const std::string& data)
{
    // Only PGRES_COPY_IN means the server is waiting for rows. The start result is cleared in
    // every case before any throw.
    pg_result* start = PQexec(m_connection, copySql.c_str());
    const bool ready = start != nullptr && PQresultStatus(start) == PGRES_COPY_IN;
    const std::string refusal = ready ? "" : TrimmedError(start ? PQresultErrorMessage(start) : PQerrorMessage(m_connection));
    PQclear(start);
    if (!ready)
        throw EChainError(refusal);
    // Data goes in pieces of 1 MiB so each length fits the int that PQputCopyData takes. For
    // example, 2.5 MiB goes as 1, 1 and 0.5 MiB.
    constexpr std::size_t kChunk = 1 << 20;
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        const auto length = static_cast<int>(std::min(kChunk, data.size() - at));
        if (PQputCopyData(m_connection, data.data() + at, length) != 1)
            Fail("The rows could not be sent: ");
    }
    if (PQputCopyEnd(m_connection, nullptr) != 1)
        Fail("The rows could not be sent: ");
    // Every pending result must be read before the connection takes another command. So the loop
    // drains them all and throws only afterwards, with the first failure's message.
    std::string error;
    while (pg_result* raw = PQgetResult(m_connection)) {
        if (PQresultStatus(raw) != PGRES_COMMAND_OK && error.empty())
            error = TrimmedError(PQresultErrorMessage(raw));
        PQclear(raw);
    }
    if (!error.empty())
        throw EChainError(error);
}

std::string TPgConnection::EncryptPassword(const std::string& password, const std::string& login)
{
    // The verifier is returned in memory that libpq allocated. It is copied into a std::string,
    // then freed with PQfreemem.
    char* verifier = PQencryptPasswordConn(m_connection, password.c_str(), login.c_str(), "scram-sha-256");
    if (verifier == nullptr)
        Fail("The password could not be prepared: ");
    std::string text = verifier;
    PQfreemem(verifier);
    return text;
}

bool TPgConnection::UsesTls() const
{
    return PQsslInUse(m_connection) != 0;
}

bool TPgConnection::IsBad() const
{
    // The pointer is null only after a failed connection. Otherwise libpq's status tells whether
    // the link still stands.
    return m_connection == nullptr || PQstatus(m_connection) != CONNECTION_OK;
}

TPgTransaction::TPgTransaction(TPgConnection& connection) : m_connection(connection)
{
    // If BEGIN throws, the object is never built, so no destructor tries a rollback.
    m_connection.Exec("BEGIN");
}

TPgTransaction::~TPgTransaction()
{
    // A committed transaction skips the rollback, and so does a dead link. The catch keeps the
    // destructor from throwing, including during unwinding.
    if (!m_open || m_connection.IsBad())
        return;
    try {
        m_connection.Exec("ROLLBACK");
    } catch (const EChainError&) {
        // The connection is gone; the server rolls the transaction back itself.
    }
}

void TPgTransaction::Commit()
{
    // The flag clears before COMMIT, so a COMMIT that fails is not followed by a ROLLBACK from the
    // destructor.
    m_open = false;
    m_connection.Exec("COMMIT");
}

void AppendCopyText(std::string& out, const std::string& text)
{
    // For example, "a<tab>b" becomes "a\tb" with a literal backslash, which COPY reads back as a,
    // tab, b.
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        // A text column cannot hold a zero byte. Names and headers never hold one; one that a
        // damaged record brings arrives as a space (the record's bytes are kept whole apart).
        case '\0': out += ' '; break;
        default: out += c;
        }
    }
}

void AppendCopyBytes(std::string& out, const std::uint8_t* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    // bytea's hex input; its backslash doubled, as COPY's text format reads one.
    out += "\\\\x";
    // Each byte gives two lower-case hex digits, high half first. For example, byte 0xA5 appends
    // "a5".
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
}

std::string ExactDoubleText(double value)
{
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that round-trips. The longest double,
    // such as -2.2250738585072014e-308, needs 24 characters, so 32 is enough.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace zentova
