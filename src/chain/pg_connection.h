// One connection to the central PostgreSQL server through libpq: connecting with the shipper's
// settings, statements with parameters, COPY into a table, and transactions. It knows nothing of
// the chain's tables.
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace zentova {

// The central database could not be reached or refused a statement. The message is the
// server's or libpq's own text, which the shop's screen shows as the last error.
ZENTOVA_EXCEPTION(EChainError, Exception);

// The result of one statement.
class TPgResult {
public:
    explicit TPgResult(pg_result* result = nullptr) : m_result(result) {}
    ~TPgResult();
    TPgResult(TPgResult&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    TPgResult& operator=(TPgResult&& other) noexcept;
    TPgResult(const TPgResult&) = delete;
    TPgResult& operator=(const TPgResult&) = delete;

    int Rows() const;
    // The text of a field; empty for NULL.
    std::string Text(int row, int column) const;
    bool IsNull(int row, int column) const;
    std::int64_t Integer(int row, int column) const;
    double Double(int row, int column) const;
    // The number of rows an INSERT or UPDATE touched.
    std::int64_t Affected() const;

private:
    pg_result* m_result;
};

using TPgParams = std::vector<std::optional<std::string>>;

class TPgConnection {
public:
    // Connects with libpq's keywords (host, port, dbname, user, password, sslmode, sslrootcert
    // ...). Settings left out get safe defaults: TLS whenever the server offers it, a time limit
    // on connecting, and keepalives, so that a cut network is noticed in about a minute instead
    // of never.
    explicit TPgConnection(const std::map<std::string, std::string>& keywords);
    ~TPgConnection();
    TPgConnection(const TPgConnection&) = delete;
    TPgConnection& operator=(const TPgConnection&) = delete;

    // One statement with parameters ($1, $2 ...), or without any, one or more statements.
    TPgResult Exec(const std::string& sql, const TPgParams& params = {});
    // COPY ... FROM STDIN with `data` in COPY's text format.
    void CopyIn(const std::string& copySql, const std::string& data);

    // The SCRAM verifier of a password, computed here so that the password itself never
    // reaches the server (nor its logs).
    std::string EncryptPassword(const std::string& password, const std::string& login);

    // Whether the connection is encrypted.
    bool UsesTls() const;
    bool IsBad() const;

private:
    [[noreturn]] void Fail(const std::string& what) const;

    pg_conn* m_connection = nullptr;
};

// A transaction that rolls back unless committed.
class TPgTransaction {
public:
    explicit TPgTransaction(TPgConnection& connection);
    ~TPgTransaction();
    TPgTransaction(const TPgTransaction&) = delete;
    TPgTransaction& operator=(const TPgTransaction&) = delete;
    void Commit();

private:
    TPgConnection& m_connection;
    bool m_open = true;
};

// Escapes text for COPY's text format (backslash, tab, line breaks, carriage return).
void AppendCopyText(std::string& out, const std::string& text);
// Appends bytes as a bytea value in COPY's text format (hex).
void AppendCopyBytes(std::string& out, const std::uint8_t* bytes, std::size_t count);
// A double exactly as stored: shortest text that reads back to the same bits.
std::string ExactDoubleText(double value);

} // namespace zentova
