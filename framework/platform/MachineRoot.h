#pragma once
// The emulated Windows machine is a folder: TOVAN_MACHINE_ROOT (default "/")
// roots the registry hives, the service state, Program Files, the system
// client folder and the "drive" of drive-relative names such as
// "\Tovan\Firebird\". Every test gets its own root.
#include <string>

namespace platform {

// The root with a trailing "/"; read from the environment on each call.
std::string MachineRoot();

// A name rooted on the program's drive ("\Tovan\Firebird\x" or "/Tovan/Firebird/x")
// as a path under the machine root.
std::string OnMachineDrive(const std::string& rootedName);

} // namespace platform
