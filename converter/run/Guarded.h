#pragma once
// Runs a piece of a run whose failure must not stop what follows it.
#include "framework/log/FuncsLog.h"

#include <exception>
#include <string>

namespace converter {

// Runs fn; what it throws is logged as "Error: <procName>: <what>" and
// reported as False.
template <typename Fn>
bool Guarded(const std::string& procName, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        WriteLog("Error: " + procName + ": " + e.what());
    } catch (...) {
        WriteLog("Error: " + procName + ": unknown exception");
    }
    return false;
}

} // namespace converter
