#pragma once
// One registry hive as an XML document and the file that keeps it:
//   <hive root="HKEY_LOCAL_MACHINE">
//     <key name="SOFTWARE"> <key ...> <value name="X" type="REG_SZ" data="..."/> ...
// Binary data is written as hex, a multi-string as <line data="..."/> children.
// Readers parse the file as it is (it is only ever replaced by rename); a
// change takes the hive's lock (a mutex across threads, flock on
// <hive>.lock across processes), reads, changes, writes a temporary file and
// renames it over the hive.
#include "framework/platform/Registry.h"

#include <functional>
#include <pugixml.hpp>

namespace platform::hive {

// Null nodes when missing. Names match without regard to letter case.
pugi::xml_node FindKey(pugi::xml_node top, const std::vector<std::string>& path);
pugi::xml_node CreateKey(pugi::xml_node top, const std::vector<std::string>& path);
pugi::xml_node FindValue(pugi::xml_node key, const std::string& name);
// nullopt for a value element the program does not know.
std::optional<RegValue> ValueFromNode(pugi::xml_node value);
// Replaces the value of that name, keeping the case of an existing name.
void StoreValue(pugi::xml_node key, const std::string& name, const RegValue& value);

// fn sees the hive's top element. A hive that does not exist yet is created
// with its first values; a caller that may not create it reads those values.
bool ReadHive(RegRoot root, const std::function<void(pugi::xml_node)>& fn, std::error_code& ec);
// fn returns whether it changed the hive; only then is the file rewritten.
bool ChangeHive(RegRoot root, const std::function<bool(pugi::xml_node, std::error_code&)>& fn, std::error_code& ec);

// The values of a new hive: Program Files, the system folder and the product
// name of an emulated 64-bit Windows, the services and firewall rules keys.
void SeedHive(RegRoot root, pugi::xml_node top);

} // namespace platform::hive
