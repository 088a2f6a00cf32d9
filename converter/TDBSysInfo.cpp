/*
 * Describes one database role of the converter: its connection settings, the Firebird server
 * serving it and the applications connected to it. The constructor fills the settings through
 * Init, creates the connection object and then resets the loaded state with Clear. Most
 * connection, loading and maintenance calls here return a fixed result. Wait sleeps through Pause
 * when one is set.
 */
#include "converter/TDBSysInfo.h"

#include <thread>

TDBSysInfo::TDBSysInfo(const std::string& cfCaption, const std::string& cfHost, const std::string& cfPort,
                       const std::string& cfCharSet, const std::string& cfUserName, const std::string& cfPassword,
                       const std::string& cfFBVerNum, const std::string& cfDBFile, TFirebirdItem* rfFirebirdItem,
                       TFirebird* rfFirebirdList) {
    Init(cfCaption, cfHost, cfPort, cfCharSet, cfUserName, cfPassword, cfFBVerNum, cfDBFile, rfFirebirdItem,
         rfFirebirdList);
    // The connection object is owned here and exists from construction on.
    ConDB = std::make_unique<TConDB>();
    Clear();
}

// Items is emptied in the destructor body, before any member is destroyed.
TDBSysInfo::~TDBSysInfo() { ClearItems(); }

int TDBSysInfo::FBNum() const { return 0; }
bool TDBSysInfo::FileExist() const { return false; }

bool TDBSysInfo::Init(const std::string& cfCaption, const std::string& cfHost, const std::string& cfPort,
                      const std::string& cfCharSet, const std::string& cfUserName, const std::string& cfPassword,
                      const std::string& cfFBVerNum, const std::string& cfDBFile, TFirebirdItem* rfFirebirdItem,
                      TFirebird* rfFirebirdList) {
    Caption = cfCaption;
    Host = cfHost;
    Port = cfPort;
    CharSet = cfCharSet;
    UserName = cfUserName;
    Password = cfPassword;
    FBVerNum = cfFBVerNum;
    DBFile = cfDBFile;
    Firebird = rfFirebirdItem;
    FirebirdList = rfFirebirdList;
    // Init always returns true. It resets the flags, sets Dep_id to -1 and clears DB_GUID, so a
    // reused object keeps none of those values from its previous database.
    AllProcessDisconnect = AllServicesStop = AllServicesStart = Is_Centr = false;
    Dep_id = -1;
    DB_GUID.clear();
    return true;
}

void TDBSysInfo::Clear() {
    ClearMain();
    ClearItems();
}

void TDBSysInfo::ClearMain() {
    CharSet.clear();
    FBVer.clear();
    // Sizes are marked kNotLoaded until they are read. Host, port, user, password and file are
    // left as they are.
    FileSize = DriveFreeSpace = kNotLoaded;
    Firebird = nullptr;
    IsErrorCritical = AllProcessDisconnect = AllServicesStop = AllServicesStart = false;
}

void TDBSysInfo::ClearItems() { Items.clear(); }

bool TDBSysInfo::Connect() { return false; }
bool TDBSysInfo::Disconnect() { return true; }
bool TDBSysInfo::ReConnect() { return false; }
bool TDBSysInfo::IsConnected() const { return false; }
bool TDBSysInfo::LoadFileInf() { return false; }
bool TDBSysInfo::LoadDBSysInf() { return false; }
bool TDBSysInfo::Refresh() { return false; }
std::string TDBSysInfo::FirebirdDir() const { return {}; }
std::string TDBSysInfo::StatusToStr() const { return {}; }
TApplItem* TDBSysInfo::ItemsAdd(uint32_t, const std::string&, const std::string&) { return nullptr; }
TApplItem* TDBSysInfo::ItemsByProcess(const std::string&) const { return nullptr; }
bool TDBSysInfo::LoadConnectedAppl() { return false; }
bool TDBSysInfo::LoadServiceParam() { return true; }
bool TDBSysInfo::ProcessTerminate() { return false; }
bool TDBSysInfo::ProcessDisconnect() { return false; }
bool TDBSysInfo::ProcessServicesStart() { return true; }
std::string TDBSysInfo::ProcessToStr(bool, bool, bool) const { return {}; }
bool TDBSysInfo::DeleteDBFile() { return false; }
bool TDBSysInfo::RenameDbFile(const std::string&) { return false; }
bool TDBSysInfo::GFixValidate() { return false; }
bool TDBSysInfo::GFixMend() { return false; }
bool TDBSysInfo::DBValidation() { return true; }
int TDBSysInfo::GetPageBuffers() { return -1; }
std::string TDBSysInfo::RoleText() const { return "\"" + Caption + "\" " + DBFile; }

// A Pause callback, when set, takes the place of the real sleep; without one, the calling thread
// sleeps for ms.
void TDBSysInfo::Wait(std::chrono::milliseconds ms) const {
    if (Pause)
        Pause(ms);
    else
        std::this_thread::sleep_for(ms);
}
