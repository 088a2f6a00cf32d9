/*
 * Has no system library subfolder here, so it returns an empty string.
 */
#include "framework/platform/SystemFolder.h"

namespace platform {

std::string SystemLibrarySubfolder() { return {}; }

} // namespace platform
