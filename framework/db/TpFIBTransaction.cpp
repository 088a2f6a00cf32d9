/*
 * Starts, commits and rolls back one Firebird transaction on its default database, registered with
 * that database for its whole life so the database can roll it back before detaching. Starting
 * needs a connected database, and Commit does nothing when inactive. Rollback raises the handle's
 * error, while the destructor and DatabaseClosing only log it.
 */
#include "framework/db/TpFIBTransaction.h"

#include "framework/db/FbParamBuffer.h"
#include "framework/db/TpFIBDatabase.h"
#include "framework/log/FuncsLog.h"

#include <stdexcept>

TpFIBTransaction::TpFIBTransaction(TpFIBDatabase* defaultDatabase) : database_(defaultDatabase) {
    if (database_ != nullptr) database_->Register(this);
}

TpFIBTransaction::~TpFIBTransaction() {
    if (auto error = handle_.Rollback()) WriteLog(std::string("Warning: TpFIBTransaction.Destroy: ") + error->what());
    if (database_ != nullptr) database_->Unregister(this);
}

void TpFIBTransaction::StartTransaction() {
    if (Active()) return;
    if (database_ == nullptr || !database_->Connected()) throw std::runtime_error("Нет подключения к базе данных");
    handle_.Start(database_->ApiPtr(), database_->Handle(), fb::BuildTpb(TRParams), database_->ConnectionCharSet());
}

void TpFIBTransaction::Commit() {
    if (Active()) handle_.Commit();
}

void TpFIBTransaction::Rollback() {
    if (auto error = handle_.Rollback()) throw *error;
}

void TpFIBTransaction::DatabaseClosing() {
    if (auto error = handle_.Rollback()) WriteLog(std::string("Warning: TpFIBTransaction.Rollback: ") + error->what());
}
