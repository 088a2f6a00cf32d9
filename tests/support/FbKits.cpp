#include "tests/support/FbKits.h"

#include "converter/servers/AdminCredentials.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

std::string FbKitsDir() { return DBC_FBKITS_DIR; }

std::string FbPassword() { return admin::plumtrees(); }

std::string CopyKit(const std::string& kitName, const std::string& parentDir) {
    const fs::path from = fs::path(FbKitsDir()) / kitName;
    // Either a server configuration or a client library counts as built, so client-only packages
    // pass too.
    if (!fs::exists(from / "firebird.conf") && !fs::exists(from / "libfbclient.so"))
        throw std::runtime_error("kit not built: " + from.string());
    const fs::path to = fs::path(parentDir) / kitName;
    fs::create_directories(parentDir);
    // Links are copied as links, not as the files they point to.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return to.string();
}

void SetKitPort(const std::string& kitDir, int port) {
    const std::string conf = kitDir + "/firebird.conf";
    std::ifstream in(conf, std::ios::binary);
    std::stringstream out;
    std::string line;
    bool done = false;
    while (std::getline(in, line)) {
        // Only the first RemoteServicePort line, commented or not, is replaced; a file with
        // neither, or no file at all, gets the line appended and is then written whole.
        if (!done && (line.rfind("RemoteServicePort", 0) == 0 || line.rfind("#RemoteServicePort", 0) == 0)) {
            out << "RemoteServicePort = " << port << "\n";
            done = true;
        } else {
            out << line << "\n";
        }
    }
    if (!done)
        out << "RemoteServicePort = " << port << "\n";
    in.close();
    std::ofstream(conf, std::ios::binary | std::ios::trunc) << out.str();
}

namespace {
sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}
} // namespace

int FreeTcpPort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(0);
        socklen_t len = sizeof a;
        int port = -1;
        // Binding port 0 makes the kernel choose an unused port, read back through getsockname.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        // 3050, Firebird's default port, is never returned, nor a port something already listens
        // on; after 50 tries the call throws.
        if (port > 0 && port != 3050 && !PortListening(port))
            return port;
    }
    throw std::runtime_error("no free TCP port");
}

bool PortListening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(port);
    // Only a completed connect counts; a refused or failed one reads as not listening.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

std::string ServerAddress(int port, const std::string& databaseFile) {
    return "127.0.0.1/" + std::to_string(port) + ":" + databaseFile;
}

} // namespace testsupport
