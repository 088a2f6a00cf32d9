#pragma once
// The switches the browser engine starts with. Qt WebEngine reads them from
// QTWEBENGINE_CHROMIUM_FLAGS (our own command line reaches it only after a
// "--webEngineArgs", and the variable overrides it). Qt cuts the variable at
// blanks, except inside double quotes, which it drops: a value with blanks (a
// resolver rule "MAP *.invalid ~NOTFOUND") goes in quotes, and a double quote
// itself cannot be carried. They take effect only before the engine starts.
#include <string>

namespace chromium {

// Adds "name" or "name=value" (name with its dashes) to the switches; false,
// nothing changed, for a name or value the variable cannot carry whole.
bool AddEngineSwitch(const std::string& name, const std::string& value = "");

// Whether the switches hold the name, with a value or without.
bool HasEngineSwitch(const std::string& name);

} // namespace chromium
