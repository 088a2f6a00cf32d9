/*
 * Implements the registry calls on the XML hives. Reads go through ReadHive and look the key up by
 * its split path. Writes and deletions go through ChangeHive with an edit that reports whether it
 * changed anything. A missing key reads as nullopt or false, and values of a kind ValueFromNode
 * does not know are skipped or read as nullopt.
 */
#include "framework/platform/Registry.h"

#include "framework/platform/SystemError.h"
#include "framework/platform/posix/RegistryHive.h"

#include <functional>

namespace platform {

namespace {

// Runs fn on the key when it exists; false (ec clear) when it does not.
bool WithKey(RegRoot root, const std::string& keyPath, const std::function<void(pugi::xml_node)>& fn,
             std::error_code& ec) {
    bool found = false;
    hive::ReadHive(
        root,
        [&](pugi::xml_node top) {
            // fn runs only on an existing key; found records that it ran.
            if (pugi::xml_node key = hive::FindKey(top, SplitRegKeyPath(keyPath))) {
                found = true;
                fn(key);
            }
        },
        ec);
    // false covers both a missing key and a failed read; ec tells them apart.
    return found;
}

std::optional<std::vector<std::string>> ChildNames(RegRoot root, const std::string& keyPath, const char* element,
                                                   std::error_code& ec) {
    std::vector<std::string> names;
    const bool found = WithKey(
        root, keyPath,
        [&](pugi::xml_node key) {
            // element picks subkeys ("key") or values ("value"); names come in file order.
            for (pugi::xml_node child : key.children(element))
                names.emplace_back(child.attribute("name").value());
        },
        ec);
    return found ? std::optional(std::move(names)) : std::nullopt;
}

} // namespace

bool RegKeyExists_sys(RegRoot root, const std::string& keyPath, std::error_code& ec) {
    return WithKey(
        root, keyPath, [](pugi::xml_node) {}, ec);
}

std::optional<RegValue> RegReadValue_sys(RegRoot root, const std::string& keyPath, const std::string& name,
                                         std::error_code& ec) {
    std::optional<RegValue> value;
    WithKey(
        root, keyPath,
        [&](pugi::xml_node key) {
            if (pugi::xml_node node = hive::FindValue(key, name))
                value = hive::ValueFromNode(node);
        },
        ec);
    // nullopt alike for a missing key, a missing value or an unknown kind.
    return value;
}

std::optional<std::vector<std::pair<std::string, RegValue>>> RegReadValues_sys(RegRoot root, const std::string& keyPath,
                                                                               std::error_code& ec) {
    std::vector<std::pair<std::string, RegValue>> values;
    const bool found = WithKey(
        root, keyPath,
        [&](pugi::xml_node key) {
            for (pugi::xml_node node : key.children("value"))
                if (auto value = hive::ValueFromNode(node))
                    values.emplace_back(node.attribute("name").value(), std::move(*value));
        },
        ec);
    return found ? std::optional(std::move(values)) : std::nullopt;
}

bool RegWriteValue_sys(RegRoot root, const std::string& keyPath, const std::string& name, const RegValue& value,
                       std::error_code& ec) {
    return hive::ChangeHive(
        root,
        [&](pugi::xml_node top, std::error_code&) {
            // CreateKey makes any missing parents, and the edit always reports a change, so the
            // file is rewritten even when the value is unchanged.
            hive::StoreValue(hive::CreateKey(top, SplitRegKeyPath(keyPath)), name, value);
            return true;
        },
        ec);
}

bool RegCreateKey_sys(RegRoot root, const std::string& keyPath, std::error_code& ec) {
    return hive::ChangeHive(
        root,
        [&](pugi::xml_node top, std::error_code&) {
            const auto path = SplitRegKeyPath(keyPath);
            // An existing key leaves the file untouched and the call still succeeds.
            if (hive::FindKey(top, path))
                return false;
            hive::CreateKey(top, path);
            return true;
        },
        ec);
}

bool RegDeleteValue_sys(RegRoot root, const std::string& keyPath, const std::string& name, std::error_code& ec) {
    return hive::ChangeHive(
        root,
        [&](pugi::xml_node top, std::error_code&) {
            pugi::xml_node key = hive::FindKey(top, SplitRegKeyPath(keyPath));
            pugi::xml_node value = key ? hive::FindValue(key, name) : pugi::xml_node();
            // When the key or value is absent nothing is saved, and ChangeHive still returns true.
            return value && key.remove_child(value);
        },
        ec);
}

bool RegDeleteKeyTree_sys(RegRoot root, const std::string& keyPath, std::error_code& ec) {
    const auto path = SplitRegKeyPath(keyPath);
    if (path.empty()) {
        // An empty path names the root itself.
        ec = WinError(kErrorAccessDenied); // a predefined key cannot be deleted
        return false;
    }
    return hive::ChangeHive(
        root,
        [&](pugi::xml_node top, std::error_code&) {
            pugi::xml_node key = hive::FindKey(top, path);
            // Removing the element drops the key with all its subkeys and values.
            return key && key.parent().remove_child(key);
        },
        ec);
}

std::optional<std::vector<std::string>> RegSubKeyNames_sys(RegRoot root, const std::string& keyPath,
                                                           std::error_code& ec) {
    // Subkeys are the <key> children.
    return ChildNames(root, keyPath, "key", ec);
}

std::optional<std::vector<std::string>> RegValueNames_sys(RegRoot root, const std::string& keyPath,
                                                          std::error_code& ec) {
    return ChildNames(root, keyPath, "value", ec);
}

} // namespace platform
