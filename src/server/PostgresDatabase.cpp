/*
 * Runs named SQL statements on PostgreSQL through pooled sessions, each owning one connection, its
 * open transaction if there is one, and the names already prepared on it. Run sends parameters as
 * text, executes inside the open transaction or else in autocommit mode, and copies the result
 * into plain rows. Guard wraps these libpqxx calls and turns exceptions into SqlError kinds, from
 * which a caller can tell whether another try makes sense.
 */
#include "server/PostgresDatabase.h"

#include <pqxx/pqxx>
#include <set>

namespace upshot::server {

namespace {
// PostgreSQL's built-in types have the same OIDs in every database, so a column's type is known
// without a catalogue query.
constexpr int kByteaOid = 17;
constexpr int kInt8Oid = 20;
constexpr int kInt2Oid = 21;
constexpr int kInt4Oid = 23;

/// The message of a failure without the statement text libpqxx may append.
std::string Shorten(const std::string& what) {
    const auto line = what.find('\n');
    return "postgresql: " + (line == std::string::npos ? what : what.substr(0, line));
}

// Writes the hex input form of bytea, two digits per byte: the bytes 0x0A 0xFF become \x0aff. The
// text holds no zero byte, so it can travel as a C string. The loop reads unsigned char because a
// negative char would index outside kDigits.
std::string HexBytea(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "\\x";
    text.reserve(2 + bytes.size() * 2);
    for (const unsigned char c : bytes) {
        text.push_back(kDigits[c >> 4]);
        text.push_back(kDigits[c & 0xF]);
    }
    return text;
}

class PostgresSession final : public SqlSession {
public:
    // The function-level try is needed because the connection is opened in the member initialiser,
    // which a try inside the body would not cover.
    explicit PostgresSession(const std::string& url) try : _connection(url) {
    } catch (const std::exception& error) {
        throw SqlError(SqlError::Kind::Other, Shorten(error.what()));
    }

    void Begin() override {
        Guard([&] { _work = std::make_unique<pqxx::work>(_connection); });
    }
    void Commit() override {
        Guard([&] {
            // When the commit throws, the reset is skipped and _work stays set, so Rollback still
            // has a transaction to end.
            _work->commit();
            _work.reset();
        });
    }
    void Rollback() override {
        // Makes a call without an open transaction harmless, for example after a Begin that
        // failed.
        if (!_work) return;
        try {
            _work->abort();
        } catch (const std::exception&) {
            // The transaction is gone either way; the session is checked on its next use.
        }
        // Runs even when the abort threw: libpqxx allows one transaction at a time on a
        // connection, so a leftover object would make the next Begin fail.
        _work.reset();
    }

    std::vector<SqlRow> Run(const SqlStatement& statement,
                            const std::vector<SqlValue>& params) override {
        std::vector<SqlRow> rows;
        Guard([&] {
            // Prepared statements belong to the connection and outlive a rollback, so the set
            // stays right across transactions. The name alone is the key: two different texts must
            // never share one.
            if (!_prepared.count(statement.name)) {
                _connection.prepare(statement.name, statement.text);
                _prepared.insert(statement.name);
            }
            // Every parameter goes as text, which the server reads as the type the statement
            // gives it (bytea in its hex form); a null stays a null.
            std::vector<const char*> values;
            // Sized before the loop because `values` keeps pointers into these strings; growing
            // the vector could move them and leave the pointers dangling.
            std::vector<std::string> texts(params.size());
            for (size_t i = 0; i < params.size(); ++i) {
                if (const auto* number = std::get_if<int64_t>(&params[i])) {
                    texts[i] = std::to_string(*number);
                } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                    texts[i] = *text;
                } else if (const auto* blob = std::get_if<SqlBlob>(&params[i])) {
                    texts[i] = HexBytea(blob->bytes);
                }
                values.push_back(
                    std::holds_alternative<std::nullptr_t>(params[i]) ? nullptr : texts[i].c_str());
            }
            const pqxx::result result =
                _work ? Exec(*_work, statement.name, values) : ExecAlone(statement.name, values);
            for (const auto& resultRow : result) {
                SqlRow row;
                for (const auto& field : resultRow) row.push_back(Value(field));
                rows.push_back(std::move(row));
            }
        });
        return rows;
    }

    void RunScript(const std::string& sql) override {
        Guard([&] {
            if (_work) {
                _work->exec(sql);
            } else {
                pqxx::nontransaction alone(_connection);
                alone.exec(sql);
            }
        });
    }

private:
    static pqxx::result Exec(pqxx::transaction_base& work, const std::string& name,
                             const std::vector<const char*>& values) {
        return work.exec_prepared(name, pqxx::prepare::make_dynamic_params(values));
    }
    pqxx::result ExecAlone(const std::string& name, const std::vector<const char*>& values) {
        pqxx::nontransaction alone(_connection);
        return Exec(alone, name, values);
    }

    static SqlValue Value(const pqxx::field& field) {
        if (field.is_null()) return nullptr;
        // All three integer widths become int64_t, so callers meet a single integer type. Types
        // not listed come back as their text form.
        switch (static_cast<int>(field.type())) {
            case kByteaOid:
                return SqlBlob{pqxx::binarystring(field).str()};
            case kInt8Oid:
            case kInt4Oid:
            case kInt2Oid:
                return field.as<int64_t>();
            default:
                return std::string(field.c_str(), field.size());
        }
    }

    // The order of the handlers matters: the specific libpqxx exceptions also derive from
    // std::exception, so that handler has to stay last.
    template <typename F>
    void Guard(F&& doing) {
        try {
            doing();
        } catch (const pqxx::unique_violation& error) {
            throw SqlError(SqlError::Kind::UniqueViolation, Shorten(error.what()));
        } catch (const pqxx::transaction_rollback& error) {
            // Serialisation failures and deadlocks: the whole transaction may be run again.
            throw SqlError(SqlError::Kind::Retry, Shorten(error.what()));
        } catch (const pqxx::in_doubt_error& error) {
            // The commit's outcome is unknown: never report it as done.
            throw SqlError(SqlError::Kind::Other, Shorten(error.what()));
        } catch (const std::exception& error) {
            throw SqlError(SqlError::Kind::Other, Shorten(error.what()));
        }
    }

    // Declared before _work so that it is destroyed after it; a transaction must not outlive its
    // connection.
    pqxx::connection _connection;
    std::unique_ptr<pqxx::work> _work;
    std::set<std::string> _prepared;
};
}  // namespace

std::string PostgresDatabase::WithoutPassword(const std::string& url) {
    std::string text = url;
    const auto scheme = text.find("://");
    if (scheme != std::string::npos) {
        // The search for '@' stops at the end of the authority, so one in the path or query is not
        // taken for the end of the user part.
        const auto authorityEnd = text.find_first_of("/?", scheme + 3);
        const auto at =
            text.rfind('@', authorityEnd == std::string::npos ? text.size() : authorityEnd);
        if (at != std::string::npos && at > scheme) {
            // For "ann:pw@host" the colon lies before the '@' and "pw" is replaced. For
            // "ann@host:5432" the first colon is the port's, after the '@', and nothing changes.
            const auto colon = text.find(':', scheme + 3);
            if (colon != std::string::npos && colon < at)
                text.replace(colon + 1, at - colon - 1, "***");
        }
    }
    for (size_t at = text.find("password="); at != std::string::npos;
         at = text.find("password=", at + 1)) {
        const auto end = text.find('&', at);
        // The 9 is the length of "password=", which stays; the value up to the next '&' or the end
        // goes.
        text.replace(at + 9, (end == std::string::npos ? text.size() : end) - at - 9, "***");
    }
    return text;
}

// The factory reads _url through `this`, so _url must be declared before _pool.
PostgresDatabase::PostgresDatabase(std::string url, int sessions)
    : _url(std::move(url)),
      _pool(sessions, [this] { return std::make_unique<PostgresSession>(_url); }) {
    Release(_pool.Take());
}

}  // namespace upshot::server
