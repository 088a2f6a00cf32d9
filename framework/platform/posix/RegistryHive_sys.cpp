/*
 * Keeps each registry root as an XML file under the machine root's Tovan/registry folder, named by
 * the root's abbreviation. Readers load and parse that file without locking. ChangeHive serialises
 * writers with a per-root mutex and then flock on a sibling .lock file; it loads or seeds the
 * document, runs the caller's edit, and saves only when the edit reports a change or the hive was
 * new. Keys and values are <key> and <value> children found by case-insensitive name. A type
 * attribute gives each value's kind, with DWORDs in decimal, binary in hex and multi-strings as
 * <line> children.
 */
#include "framework/platform/posix/RegistryHive.h"

#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/MachineRoot.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Convert.h"

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>

namespace platform::hive {

namespace {

// The hive file's name: the root's usual abbreviation.
const char* FileName(RegRoot root) {
    // Indexed by the RegRoot value, so position pairs each root with its name.
    static constexpr std::array<const char*, kRegRootCount> names{"HKCR", "HKCU", "HKLM", "HKU",
                                                                 "HKPD", "HKCC", "HKDD"};
    return names[static_cast<size_t>(root)];
}

std::string HiveDir() { return MachineRoot() + "Tovan/registry/"; }

// Threads of one process also serialise through flock (each change opens the
// lock file anew), the mutex keeps them from queueing in the kernel.
std::mutex& HiveMutex(RegRoot root) {
    // One mutex per root, created on first use and shared by every thread.
    static std::array<std::mutex, kRegRootCount> mutexes;
    return mutexes[static_cast<size_t>(root)];
}

// Control characters, blanks at the ends and CR LF survive the round trip:
// attributes are not whitespace-normalised and the writer escapes them.
constexpr unsigned kParseFlags = pugi::parse_default & ~(pugi::parse_wconv_attribute | pugi::parse_eol);

const char* KindName(RegKind kind) {
    switch (kind) {
    case RegKind::Sz:
        return "REG_SZ";
    case RegKind::ExpandSz:
        return "REG_EXPAND_SZ";
    case RegKind::Dword:
        return "REG_DWORD";
    case RegKind::Binary:
        return "REG_BINARY";
    case RegKind::MultiSz:
        return "REG_MULTI_SZ";
    }
    // Reached only for a kind outside the listed cases.
    return "REG_SZ";
}

std::optional<std::string> FromHex(const std::string& hex) {
    // Odd lengths are rejected; "1020" gives bytes 16 and 32.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = text::HexDigitValue(hex[i]), lo = text::HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

void NewHive(RegRoot root, pugi::xml_document& doc) {
    // reset discards whatever a failed load left in doc.
    doc.reset();
    doc.append_child("hive").append_attribute("root") = RegRootName(root);
    // SeedHive fills only HKLM; every other root starts as a bare <hive> element.
    SeedHive(root, doc.document_element());
}

// missing: the file does not exist (ec stays clear then).
bool LoadHive(RegRoot root, pugi::xml_document& doc, bool& missing, std::error_code& ec) {
    missing = false;
    const std::string file = HiveDir() + FileName(root) + ".xml";
    std::string bytes;
    if (!ReadFileBytes(file, bytes, ec)) {
        // Only a missing file passes silently; other read errors become Windows errors.
        missing = ec == std::errc::no_such_file_or_directory;
        ec = missing ? std::error_code() : ToWinError(ec);
        return false;
    }
    // kParseFlags keep attribute text exactly as written.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_utf8);
    // An unparsable file, or one whose top element is not <hive>, reads as kErrorBadDb.
    if (!parsed || std::string(doc.document_element().name()) != "hive") {
        ec = WinError(kErrorBadDb);
        return false;
    }
    return true;
}

class StringWriter : public pugi::xml_writer {
public:
    std::string out;
    // Gathers the whole serialised document so the file is replaced in one write.
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

bool SaveHive(RegRoot root, const pugi::xml_document& doc, std::error_code& ec) {
    StringWriter writer;
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    // Everyone reads the registry; only its owner writes it. A value is set
    // once it is in the hive, as on Windows, whose hives are flushed later:
    // a caller told otherwise would act as if the value were not there. The
    // hive is one file, so the next save that is flushed carries this one.
    if (ReplaceFileContent(HiveDir() + FileName(root) + ".xml", writer.out, 0644, ec) != Replaced::No)
        return true;
    ec = ToWinError(ec);
    return false;
}

} // namespace

pugi::xml_node FindKey(pugi::xml_node top, const std::vector<std::string>& path) {
    pugi::xml_node node = top;
    for (const std::string& part : path) {
        pugi::xml_node next;
        // The first key matching by case-insensitive name wins.
        for (pugi::xml_node child : node.children("key"))
            if (text::SameText(child.attribute("name").value(), part)) {
                next = child;
                break;
            }
        if (!next)
            return {};
        node = next;
    }
    return node;
}

pugi::xml_node CreateKey(pugi::xml_node top, const std::vector<std::string>& path) {
    pugi::xml_node node = top;
    for (size_t i = 0; i < path.size(); ++i) {
        // Steps one level at a time through FindKey, so existing keys keep their case:
        // {"Software","X"} under "SOFTWARE" yields SOFTWARE/X.
        pugi::xml_node next = FindKey(node, {path[i]});
        if (!next) {
            next = node.append_child("key");
            next.append_attribute("name") = path[i].c_str();
        }
        node = next;
    }
    return node;
}

pugi::xml_node FindValue(pugi::xml_node key, const std::string& name) {
    for (pugi::xml_node child : key.children("value"))
        if (text::SameText(child.attribute("name").value(), name))
            return child;
    return {};
}

std::optional<RegValue> ValueFromNode(pugi::xml_node node) {
    const std::string type = node.attribute("type").value();
    const std::string data = node.attribute("data").value();
    if (type == "REG_SZ" || type == "REG_EXPAND_SZ")
        return RegValue::Sz(data, type == "REG_SZ" ? RegKind::Sz : RegKind::ExpandSz);
    if (type == "REG_DWORD") {
        char* end = nullptr;
        const unsigned long n = std::strtoul(data.c_str(), &end, 10);
        // Rejects empty text, trailing characters and values above 32 bits, e.g. "12a" or
        // "4294967296".
        if (data.empty() || *end != '\0' || n > 0xFFFFFFFFul)
            return std::nullopt;
        return RegValue::Dword(static_cast<uint32_t>(n));
    }
    if (type == "REG_BINARY") {
        auto bytes = FromHex(data);
        return bytes ? std::optional(RegValue::Binary(std::move(*bytes))) : std::nullopt;
    }
    if (type == "REG_MULTI_SZ") {
        std::vector<std::string> lines;
        // Lines keep document order; a <line> without data reads as an empty string.
        for (pugi::xml_node line : node.children("line"))
            lines.emplace_back(line.attribute("data").value());
        return RegValue::MultiSz(std::move(lines));
    }
    return std::nullopt;
}

void StoreValue(pugi::xml_node key, const std::string& name, const RegValue& value) {
    pugi::xml_node node = FindValue(key, name);
    if (node) {
        // Clearing children and data first means a kind change, such as multi-string to REG_SZ,
        // leaves no stale lines; the stored name keeps its case.
        node.remove_children();
        node.remove_attribute("data");
        node.attribute("type") = KindName(value.kind);
    } else {
        node = key.append_child("value");
        node.append_attribute("name") = name.c_str();
        node.append_attribute("type") = KindName(value.kind);
    }
    switch (value.kind) {
    case RegKind::Sz:
    case RegKind::ExpandSz:
        node.append_attribute("data") = value.data.c_str();
        break;
    case RegKind::Dword:
        node.append_attribute("data") = std::to_string(value.number).c_str();
        break;
    case RegKind::Binary:
        node.append_attribute("data") = text::BytesToHex(value.data).c_str();
        break;
    case RegKind::MultiSz:
        for (const std::string& line : value.lines)
            node.append_child("line").append_attribute("data") = line.c_str();
        break;
    }
}

bool ChangeHive(RegRoot root, const std::function<bool(pugi::xml_node, std::error_code&)>& fn, std::error_code& ec) {
    // The mutex is taken before flock so threads of this process wait here, not on the lock file.
    std::lock_guard guard(HiveMutex(root));
    std::filesystem::create_directories(HiveDir(), ec);
    if (ec) {
        ec = ToWinError(ec);
        return false;
    }
    // The lock is a separate file because each save replaces the hive file itself.
    UniqueFd lock = OpenFd(HiveDir() + FileName(root) + ".lock", O_RDWR | O_CREAT, 0644, ec);
    if (!lock) {
        ec = ToWinError(ec);
        return false;
    }
    // The flock is released when lock closes on return.
    if (!Flock(lock.get(), LOCK_EX, ec)) {
        ec = ToWinError(ec);
        return false;
    }
    pugi::xml_document doc;
    bool missing = false;
    if (!LoadHive(root, doc, missing, ec)) {
        // A corrupt or unreadable hive is left alone and the error returned.
        if (!missing)
            return false;
        NewHive(root, doc);
    }
    // fn can set ec to abandon the change; nothing is saved then.
    const bool changed = fn(doc.document_element(), ec);
    if (ec)
        return false;
    // A new hive is saved even without a change so its seeded values reach the disk.
    return (changed || missing) ? SaveHive(root, doc, ec) : true;
}

bool ReadHive(RegRoot root, const std::function<void(pugi::xml_node)>& fn, std::error_code& ec) {
    pugi::xml_document doc;
    bool missing = false;
    if (!LoadHive(root, doc, missing, ec)) {
        if (!missing)
            return false;
        // First use: create the hive; a caller without the right to still
        // sees the values it would have been created with.
        std::error_code createEc;
        // Creating through ChangeHive with a no-op edit takes the lock, and the missing hive
        // forces the save.
        ChangeHive(
            root, [](pugi::xml_node, std::error_code&) { return false; }, createEc);
        // If creation or the reload fails, ec is cleared and the seeded document is built in
        // memory, so ReadHive still succeeds.
        if (createEc || !LoadHive(root, doc, missing, ec)) {
            ec.clear();
            NewHive(root, doc);
        }
    }
    fn(doc.document_element());
    return true;
}

} // namespace platform::hive
