/*
 * Finds the other databases of the list that a conversion would leave without a server, and words
 * the refusal. Find asks OnPort about the source's port and, when it differs, the new server's
 * port. OnPort compares ports in plain form and drops the source's own file through SameFile,
 * which prefers file identity and falls back to comparing normalised names. Reason then writes one
 * paragraph for each server found.
 */
#include "converter/run/SharedServers.h"

#include "converter/servers/FirebirdConf.h"
#include "framework/platform/FileOps.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Escape.h"

namespace sharedservers {

namespace {

// A name with its doubled delimiters and its "." and ".." resolved; in the
// Windows style also upper-cased, since there letter case names no other file.
std::string NormalName(const std::string& name, T_FileName::Style style) {
    // For example, in the Windows style \\srv\share\\db\..\a.fdb keeps its leading pair, collapses
    // the doubled delimiter, has Norm resolve the "..", and is upper-cased.
    const char d = platform::PathDelimiter(style);
    // A share's leading pair of delimiters is its own.
    const size_t keep = style == platform::PathStyle::Windows && name.starts_with("\\\\") ? 2 : 0;
    std::string single = name.substr(0, keep);
    // A delimiter is appended only when the last character kept is not one already; an empty
    // result lets the first character through.
    for (size_t i = keep; i < name.size(); ++i)
        if (name[i] != d || single.empty() || single.back() != d)
            single += name[i];
    const std::string normal = T_FileName::Norm(single, style);
    return style == platform::PathStyle::Windows ? text::UpperText(normal) : normal;
}

// A port in its plain form, empty meaning 3050; a text that is no port stays as it is.
std::string PlainPort(const std::string& port) {
    std::string plain;
    // When NormalPort rejects the text, it is returned unchanged, so two such texts match only
    // when they are equal.
    return fbconf::NormalPort(port, plain) ? plain : port;
}

// Entries are joined with commas; an entry without an alias shows only its file.
std::string Listed(const std::vector<TDatabaseEntry>& databases) {
    std::string text;
    for (const TDatabaseEntry& db : databases) {
        if (!text.empty())
            text += ", ";
        text += db.alias.empty() ? "файл " + text::OneLine(db.file)
                                 : "\"" + text::OneLine(db.alias) + "\" (файл " + text::OneLine(db.file) + ")";
    }
    return text;
}

} // namespace

// File identity is used only when both names can be identified; if either cannot be, for example
// because it does not exist, the comparison falls back to normalised names.
bool SameFile(const std::string& a, const std::string& b, T_FileName::Style style) {
    platform::FileIdentity idA, idB;
    std::error_code ecA, ecB;
    // Matching device and inode catch links and different spellings of one file that name
    // comparison would miss.
    if (platform::IdentifyFile(a, idA, ecA) && platform::IdentifyFile(b, idB, ecB))
        return idA.device == idB.device && idA.inode == idB.inode;
    return NormalName(a, style) == NormalName(b, style);
}

std::vector<TDatabaseEntry> OnPort(const std::vector<TDatabaseEntry>& list, const std::string& source,
                                   const std::string& port, T_FileName::Style style) {
    std::vector<TDatabaseEntry> found;
    // The wanted port is normalised once, and each entry's port the same way, so an empty port and
    // 3050 match.
    const std::string wanted = PlainPort(port);
    for (const TDatabaseEntry& entry : list)
        if (PlainPort(entry.port) == wanted && !SameFile(entry.file, source, style))
            found.push_back(entry);
    return found;
}

std::vector<TSharedServer> Find(const std::vector<TDatabaseEntry>& list, const std::string& source,
                                const std::string& sourcePort, const TFirebirdItem* sourceServer,
                                const TFirebirdItem* newServer, T_FileName::Style style) {
    std::vector<TSharedServer> shared;
    const std::string oldPort = PlainPort(sourcePort);
    // An entry for the source's port is added even when sourceServer is null; its name is then
    // empty.
    if (auto others = OnPort(list, source, oldPort, style); !others.empty())
        shared.push_back({true, sourceServer != nullptr ? sourceServer->Named() : std::string(), oldPort,
                          std::move(others)});
    // A new server on the source's port (set so by hand) has its databases named above.
    if (newServer != nullptr) {
        const std::string newPort = PlainPort(newServer->FirebirdPort);
        // A new server on the source's port is skipped, so its databases are not listed twice.
        if (newPort != oldPort)
            if (auto others = OnPort(list, source, newPort, style); !others.empty())
                shared.push_back({false, newServer->Named(), newPort, std::move(others)});
    }
    return shared;
}

// Each server gets one paragraph, ending with a space and CR LF. Source servers are told their
// databases will lose their server to version fbNumNew; new servers are told they will be moved
// off their port.
std::string Reason(const std::vector<TSharedServer>& servers, int fbNumNew) {
    const std::string newVersion = std::to_string(fbNumNew);
    std::string text;
    for (const TSharedServer& s : servers) {
        const std::string port = text::OneLine(s.port);
        const std::string where =
            " (" + (s.name.empty() ? std::string() : "служба " + text::OneLine(s.name) + ", ") + "порт " + port + ")";
        if (s.source)
            text += "На сервере Firebird" + where + ", где работает исходная БД, работают и другие БД из списка "
                    "tovan.xml: " + Listed(s.databases) +
                    ". В конце конвертации этот сервер будет остановлен и отключен, а его порт займет сервер "
                    "Firebird " + newVersion +
                    ", который не открывает БД прежней версии: эти БД останутся без сервера. Перенесите их на "
                    "другой сервер Firebird или переведите на Firebird " + newVersion +
                    " вручную (например, программой gbak), затем повторите запуск. \r\n";
        else
            text += "На сервере Firebird " + newVersion + where +
                    ", который примет новую БД, работают другие БД из списка tovan.xml: " + Listed(s.databases) +
                    ". Конвертация переведет этот сервер на другой порт, и на порту " + port +
                    " эти БД останутся без сервера. Перенесите их на другой сервер Firebird, затем повторите "
                    "запуск. \r\n";
    }
    return text;
}

} // namespace sharedservers
