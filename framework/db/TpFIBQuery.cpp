/*
 * Prepares, runs and reads one Firebird DSQL statement through the client API of the transaction's
 * default database. Prepare parses the named markers, allocates the statement, describes its
 * output and input columns and reads its type. ExecQuery binds the stored values, writing blob
 * values through the transaction, and then opens a cursor, fetches a single output row at once, or
 * only runs the statement. Next hands out that row or fetches from the cursor, decoding each
 * column into row_. From allocation the query is registered with its database, so closing the
 * database drops the statement first; FreeHandle undoes the registration.
 */
#include "framework/db/TpFIBQuery.h"

#include "framework/db/FbCharSet.h"
#include "framework/db/FbSqlParams.h"
#include "framework/db/FbValues.h"
#include "framework/db/TpFIBDatabase.h"
#include "framework/db/TpFIBTransaction.h"
#include "framework/log/FuncsLog.h"
#include "framework/text/CaseFold.h"

#include <stdexcept>

namespace {

// Builds an integer from length bytes, least significant first: bytes {0x04, 0x00} with length 2
// give 4.
int ReadLittleEndian(const char* p, int length) {
    int value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return value;
}

} // namespace

TpFIBQuery::~TpFIBQuery() {
    FreeHandle();
}

void TpFIBQuery::SetTransaction(TpFIBTransaction* transaction) {
    // A statement belongs to the old transaction's database, so it is freed on a switch; setting
    // the same transaction keeps it.
    if (transaction != transaction_) FreeHandle();
    transaction_ = transaction;
}

TpFIBDatabase* TpFIBQuery::Database() const {
    return transaction_ != nullptr ? transaction_->DefaultDatabase() : nullptr;
}

// Used before each server call; as a side effect it starts an inactive transaction when
// AutoStartTransaction allows.
TpFIBDatabase& TpFIBQuery::ConnectedDatabase() const {
    if (transaction_ == nullptr) throw std::runtime_error("Для запроса не задана транзакция");
    TpFIBDatabase* db = Database();
    if (db == nullptr || !db->Connected()) throw std::runtime_error("Нет подключения к базе данных");
    if (!transaction_->Active()) {
        if (!AutoStartTransaction) throw std::runtime_error("Транзакция запроса не активна");
        transaction_->StartTransaction();
    }
    return *db;
}

void TpFIBQuery::Prepare() {
    FreeHandle();
    try {
        PrepareStatement();
    } catch (...) {
        // Nothing of a statement that did not prepare stays: a later call
        // prepares anew instead of running it with the last one's layout.
        FreeHandle();
        statementType_ = 0;
        inInfo_.clear();
        paramNames_.clear();
        paramValues_.clear();
        fieldNames_.clear();
        throw;
    }
}

void TpFIBQuery::PrepareStatement() {
    TpFIBDatabase& db = ConnectedDatabase();
    const fb::ApiPtr& api = db.ApiPtr();
    const int cs = db.ConnectionCharSet();

    const fb::ParsedSql parsed = fb::ParseNamedParams(SQL);
    const std::string sqlBytes = fb::EncodeText(parsed.sql, cs);

    statement_.Allocate(api, db.Handle(), cs);
    registeredWith_ = &db;
    db.Register(this);

    fb::Status status;
    api->dsql_prepare(status.get(), transaction_->Handle(), statement_.get(), 0, sqlBytes.c_str(),
                      static_cast<unsigned short>(db.SQLDialect), out_.get());
    status.Check(*api, cs);
    // When EnsureCapacity reports true, the describe runs again so the full column list lands in
    // out_.
    if (out_.EnsureCapacity()) {
        api->dsql_describe(status.get(), statement_.get(), SQLDA_VERSION1, out_.get());
        status.Check(*api, cs);
    }
    out_.AllocateOutput();
    fieldNames_.clear();
    for (int i = 0; i < out_.count(); ++i)
        fieldNames_.push_back(fb::DecodeText(out_.Describe(i).name, cs));

    api->dsql_describe_bind(status.get(), statement_.get(), SQLDA_VERSION1, in_.get());
    status.Check(*api, cs);
    if (in_.EnsureCapacity()) {
        api->dsql_describe_bind(status.get(), statement_.get(), SQLDA_VERSION1, in_.get());
        status.Check(*api, cs);
    }
    // Names map to inputs by position, so the counts must agree; the throw makes Prepare discard
    // the statement.
    if (static_cast<size_t>(in_.count()) != parsed.names.size())
        throw std::runtime_error("Число параметров запроса не совпадает с числом меток в тексте: " + SQL);
    inInfo_.clear();
    for (int i = 0; i < in_.count(); ++i)
        inInfo_.push_back(in_.Describe(i));
    paramNames_ = parsed.names;
    // Every prepare resets the values, so values set before a new prepare are lost.
    paramValues_.assign(paramNames_.size(), text::Variant());

    const char item = isc_info_sql_stmt_type;
    char buffer[16] = {};
    api->dsql_sql_info(status.get(), statement_.get(), 1, &item, sizeof buffer, buffer);
    status.Check(*api, cs);
    // The reply is the item code, a two-byte length, then the value; any other first byte leaves
    // the type 0, which HasResultSet reads as no rows.
    statementType_ =
        buffer[0] == isc_info_sql_stmt_type ? ReadLittleEndian(buffer + 3, ReadLittleEndian(buffer + 1, 2)) : 0;
}

bool TpFIBQuery::HasResultSet() const {
    return statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd ||
           (statementType_ == isc_info_sql_stmt_exec_procedure && out_.count() > 0);
}

void TpFIBQuery::ExecQuery() {
    if (!Prepared()) Prepare();
    // Drops a cursor or pending row left from the last run.
    Close();
    TpFIBDatabase& db = ConnectedDatabase();
    const fb::ApiPtr& api = db.ApiPtr();
    const int cs = db.ConnectionCharSet();

    // Each blob parameter becomes a new blob in the same attachment and transaction; its id is
    // what gets bound.
    const fb::BlobWriter writeBlob = [&](const std::string& bytes) {
        fb::BlobHandle blob;
        const ISC_QUAD id = blob.Create(api, db.Handle(), transaction_->Handle());
        blob.Write(bytes);
        blob.Close();
        return id;
    };
    for (int i = 0; i < in_.count(); ++i)
        fb::BindParam(in_, i, inInfo_[static_cast<size_t>(i)], paramValues_[static_cast<size_t>(i)], cs, writeBlob);
    XSQLDA* in = in_.count() > 0 ? in_.get() : nullptr;

    fb::Status status;
    if (statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd) {
        api->dsql_execute(status.get(), transaction_->Handle(), statement_.get(), SQLDA_VERSION1, in);
        status.Check(*api, cs);
        cursorOpen_ = true;
    } else if (out_.count() > 0) {
        api->dsql_execute2(status.get(), transaction_->Handle(), statement_.get(), SQLDA_VERSION1, in, out_.get());
        status.Check(*api, cs);
        singleRowPending_ = true;
    } else {
        api->dsql_execute(status.get(), transaction_->Handle(), statement_.get(), SQLDA_VERSION1, in);
        status.Check(*api, cs);
    }
}

bool TpFIBQuery::Next() {
    if (singleRowPending_) {
        singleRowPending_ = false;
        ReadRow();
        return true;
    }
    if (!cursorOpen_) return false;
    TpFIBDatabase& db = ConnectedDatabase();
    fb::Status status;
    const ISC_STATUS rc = db.Api().dsql_fetch(status.get(), statement_.get(), SQLDA_VERSION1, out_.get());
    // 100 means no more rows; it is not an error, so it is handled before the status check, and
    // closing makes later calls return false without fetching.
    if (rc == 100) {
        Close();
        return false;
    }
    status.Check(db.Api(), db.ConnectionCharSet());
    ReadRow();
    return true;
}

void TpFIBQuery::ReadRow() {
    TpFIBDatabase& db = ConnectedDatabase();
    const fb::BlobReader readBlob = [&](ISC_QUAD id) {
        fb::BlobHandle blob;
        blob.Open(db.ApiPtr(), db.Handle(), transaction_->Handle(), id);
        std::string bytes = blob.ReadAll();
        blob.Close();
        return bytes;
    };
    row_.clear();
    for (int i = 0; i < out_.count(); ++i)
        row_.push_back(fb::DecodeColumn(out_, i, db.ConnectionCharSet(), TrimCharFields, readBlob));
}

// First case-insensitive match wins.
int TpFIBQuery::FieldIndex(const std::string& name) const {
    for (size_t i = 0; i < fieldNames_.size(); ++i)
        if (text::SameText(fieldNames_[i], name)) return static_cast<int>(i);
    return -1;
}

void TpFIBQuery::Close() {
    // A pending single row is discarded even when no cursor is open.
    singleRowPending_ = false;
    if (!cursorOpen_) return;
    cursorOpen_ = false;
    if (auto error = statement_.CloseCursor()) WriteLog(std::string("Warning: TpFIBQuery.Close: ") + error->what());
}

void TpFIBQuery::FreeHandle() {
    cursorOpen_ = false;
    singleRowPending_ = false;
    if (auto error = statement_.Drop()) WriteLog(std::string("Warning: TpFIBQuery.FreeHandle: ") + error->what());
    // The database walks a copy of its list while closing, so this erase from inside
    // DatabaseClosing does not disturb it.
    if (registeredWith_ != nullptr) {
        registeredWith_->Unregister(this);
        registeredWith_ = nullptr;
    }
}

void TpFIBQuery::DatabaseClosing() {
    FreeHandle();
}
