/*
 * Holds one client of a database: its index, remote process id, process name and address. Its
 * state text comes from T_Service; the stop, start, close, terminate, locality and verification
 * calls each return false.
 */
#include "converter/TApplItem.h"

#include "framework/system/T_Service.h"

#include <utility>

TApplItem::TApplItem(int ifIndex, uint32_t ifPID, std::string cfProcess, std::string cfAddress)
    : Index(ifIndex), REMOTE_PID(ifPID), REMOTE_PROCESS(std::move(cfProcess)), REMOTE_ADDRESS(std::move(cfAddress)) {}

std::string TApplItem::StateToStr() const { return T_Service::ServiceStateToStr(ServiceState); }

bool TApplItem::ServiceStop(bool) { return false; }
bool TApplItem::ServiceStart() { return false; }
bool TApplItem::ApplClose() { return false; }
bool TApplItem::IsLocal() const { return false; }
bool TApplItem::ProcessVerified() const { return false; }
bool TApplItem::Terminate(int) { return false; }
