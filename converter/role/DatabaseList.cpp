/*
 * Reads the product's database list with pugixml and turns its "Base" elements into entries. A
 * list declared as windows-1251 is first re-encoded to UTF-8. LoadList and Loaded log why a file
 * could not be read or parsed, including the line and column where parsing stopped. EntryOf and
 * SplitServer turn an element into alias, version, file, host and port, and PortUsable drops
 * entries whose port is no number from 1 to 65535. Read picks one entry for a run and forces its
 * host local; ReadAll returns every usable entry.
 */
#include "converter/role/DatabaseList.h"

#include "framework/log/FuncsMsg.h"
#include "framework/platform/PathStyle.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_FileName.h"
#include "framework/text/CaseFold.h"
#include "framework/text/CodePage.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <algorithm>
#include <pugixml.hpp>

namespace {

constexpr const char* kLocalAddress = "127.0.0.1";
constexpr const char* kDefaultPort = "3050";

// The product's Windows programs may write the list in 1251 and say so in
// the declaration; pugixml reads only the Unicode encodings and Latin-1.
bool Declares1251(const std::string& bytes) {
    // The declaration is everything before the first "?>", or the whole text when there is none.
    // It is upper-cased so the encoding name matches in any letter case.
    const std::string head = text::UpperAscii(bytes.substr(0, bytes.find("?>")));
    return head.starts_with("<?XML") && head.find("WINDOWS-1251") != std::string::npos;
}

// Line and column (from 1) of a byte offset into the text.
std::string Position(const std::string& text, ptrdiff_t offset) {
    const size_t end = std::min(static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)), text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "строка " + std::to_string(line) + ", позиция " + std::to_string(end - lineStart + 1);
}

// Empty when the list was read; else why not, and for a list that is no
// well-formed XML where the parser stopped.
std::string LoadList(const std::string& file, pugi::xml_document& doc) {
    std::string bytes;
    std::error_code ec;
    if (!platform::ReadFileBytes(file, bytes, ec))
        return platform::OsErrorText(ec);
    pugi::xml_parse_result result;
    // text keeps the bytes actually parsed (the decoded UTF-8 for a 1251 list), so Position counts
    // lines in the same text that the parser's offset refers to.
    std::string text = bytes;
    if (Declares1251(bytes)) {
        text = text::Decode(bytes, text::CodePage::Cp1251);
        result = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    } else {
        // With no encoding argument pugixml detects the encoding itself, from a byte order mark or
        // the declaration.
        result = doc.load_buffer(bytes.data(), bytes.size());
    }
    if (result)
        return {};
    return std::string(result.description()) + " (" + Position(text, result.offset) + ")";
}

// Logged for the procedure when the list cannot be loaded.
bool Loaded(const std::string& file, pugi::xml_document& doc, const std::string& proc) {
    const std::string why = LoadList(file, doc);
    if (why.empty())
        return true;
    WriteLogAsync("Error: " + proc + ": Ошибка при загрузке: " + text::OneLine(file));
    WriteLogAsync("Error: " + proc + ": " + why);
    return false;
}

bool IsBase(const pugi::xml_node& node) {
    return node.type() == pugi::node_element && std::string(node.name()) == "Base";
}

TDatabaseEntry EntryOf(const pugi::xml_node& node) {
    TDatabaseEntry entry;
    entry.alias = node.attribute("AliasBase").as_string();
    entry.fbVer = node.attribute("firebird_ver").as_string();
    entry.file = node.attribute("FilePath").as_string();
    DatabaseList::SplitServer(node.attribute("Server").as_string(), entry.host, entry.port);
    return entry;
}

// The port goes into a connection string: nothing but a number may. An
// entry with another port is logged for the procedure.
bool PortUsable(const std::string& file, const TDatabaseEntry& entry, const std::string& proc) {
    if (DatabaseList::ValidPort(entry.port))
        return true;
    WriteLogAsync("Error: " + proc + ": Некорректный порт " + text::OneLine(entry.port) + " в " + text::OneLine(file) +
                  " для " + text::OneLine(entry.alias));
    return false;
}

} // namespace

std::string DatabaseList::FileFor(const std::string& programDir) {
    const char d = platform::PathDelimiter(T_FileName::kNative);
    // The relative name "../tovan.xml", built with the native delimiter, is expanded against the
    // program folder, so the list lies in that folder's parent.
    return T_FileName::ExpandFrom(std::string("..") + d + "tovan.xml", programDir, T_FileName::kNative);
}

void DatabaseList::SplitServer(const std::string& cfServer, std::string& host, std::string& port) {
    if (cfServer.empty()) {
        host = kLocalAddress;
        port = kDefaultPort;
        return;
    }
    // Splits at the first "/": "db1/3051" gives host "db1" and port "3051"; "db1/" gives an empty
    // port, which ValidPort later rejects; "db1" keeps port 3050.
    const auto slash = cfServer.find('/');
    if (slash == std::string::npos) {
        host = cfServer;
        port = kDefaultPort;
    } else {
        host = cfServer.substr(0, slash);
        port = cfServer.substr(slash + 1);
    }
}

std::string DatabaseList::LocalHost(const std::string& cfHost) {
    if (cfHost == kLocalAddress || text::LowerText(cfHost) == "localhost")
        return cfHost;
    WriteLogAsync("Создание резервной копии доступно только для локальной базы данных. Хост " +
                  text::OneLine(cfHost) + " изменен на 127.0.0.1");
    return kLocalAddress;
}

bool DatabaseList::ValidPort(const std::string& cfPort) {
    // The five-digit limit keeps stoi inside int before the range check; "0" and "65536" pass the
    // digit test but fail the range.
    if (cfPort.empty() || cfPort.size() > 5 || !text::IsDigits(cfPort))
        return false;
    const int port = std::stoi(cfPort);
    return port >= 1 && port <= 65535;
}

TDatabaseChoice DatabaseList::Read(const std::string& cfFile, std::string& alias) {
    TDatabaseChoice choice;
    pugi::xml_document doc;
    if (!Loaded(cfFile, doc, "TParam.Create"))
        return choice;
    choice.loaded = true;
    for (pugi::xml_node node : doc.document_element().children()) {
        if (!IsBase(node))
            continue;
        const std::string nodeAlias = node.attribute("AliasBase").as_string();
        choice.aliases.push_back(nodeAlias);
        // alias is reassigned on every match. After a WasLast entry sets it, the remaining
        // elements are compared by name instead of by WasLast.
        const bool take = alias.empty() ? node.attribute("WasLast").as_int(0) == 1
                                        : text::UpperText(nodeAlias) == text::UpperText(alias);
        if (!take)
            continue;
        alias = nodeAlias;
        choice.matched = true;
        const TDatabaseEntry entry = EntryOf(node);
        const std::string host = LocalHost(entry.host);
        const bool usable = PortUsable(cfFile, entry, "TParam.Create");
        // An entry ruled out by its port still counts as matched but clears every field. A later
        // match can still be taken, and an earlier taken entry is not kept.
        choice.taken = usable;
        choice.host = usable ? host : "";
        choice.port = usable ? entry.port : "";
        choice.fbVer = usable ? entry.fbVer : "";
        choice.file = usable ? entry.file : "";
        if (!usable)
            continue;
        const std::string server = node.attribute("Server").as_string();
        WriteLogAsync("tovan.xml: " + std::string(node.name()) + ", " + text::OneLine(nodeAlias) + ", " +
                      text::OneLine(entry.file) + ", " + text::OneLine(server) + ", " + text::OneLine(entry.fbVer) +
                      ", " + text::OneLine(choice.file));
    }
    return choice;
}

std::optional<std::vector<TDatabaseEntry>> DatabaseList::ReadAll(const std::string& cfFile) {
    pugi::xml_document doc;
    if (!Loaded(cfFile, doc, "DatabaseList.ReadAll"))
        return std::nullopt;
    std::vector<TDatabaseEntry> entries;
    // Unlike Read, no host is forced local here: entries keep their host as written.
    for (pugi::xml_node node : doc.document_element().children())
        if (IsBase(node))
            if (TDatabaseEntry entry = EntryOf(node); PortUsable(cfFile, entry, "DatabaseList.ReadAll"))
                entries.push_back(std::move(entry));
    return entries;
}
