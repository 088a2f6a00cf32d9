#include "framework/db/TpFIBDatabase.h"

#include "framework/db/FbCharSet.h"
#include "framework/db/TpFIBQuery.h"
#include "framework/db/TpFIBTransaction.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/TextLocale.h"

#include <algorithm>

TpFIBDatabase::~TpFIBDatabase() {
    Close();
    for (TpFIBTransaction* t : transactions_)
        t->DatabaseGone();
}

void TpFIBDatabase::Open() {
    if (Connected()) return;
    api_ = fb::LoadClientLibrary(LibraryName);
    charSetId_ = fb::CharSetIdByName(CharSet);
    const fb::ParamBuffer dpb = fb::BuildDpb({UserName, Password, CharSet, SQLDialect});
    // The client reads the connection string in the calling thread's locale
    // character set before it sends it on as UTF-8.
    platform::ScopedUtf8TextLocale utf8;
    attachment_.Attach(api_, DBName, dpb, charSetId_);
}

void TpFIBDatabase::Close() {
    // Statements and transactions first: the attachment's handles must not
    // outlive it, and its work is rolled back, never committed, on the way out.
    for (TpFIBQuery* q : std::vector<TpFIBQuery*>(queries_))
        q->DatabaseClosing();
    for (TpFIBTransaction* t : transactions_)
        t->DatabaseClosing();
    if (auto error = attachment_.Detach()) WriteLog(std::string("Warning: TpFIBDatabase.Close: ") + error->what());
}

void TpFIBDatabase::Unregister(TpFIBTransaction* t) {
    std::erase(transactions_, t);
}

void TpFIBDatabase::Unregister(TpFIBQuery* q) {
    std::erase(queries_, q);
}
