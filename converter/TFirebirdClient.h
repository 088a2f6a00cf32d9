#pragma once
// The product's own Firebird client libraries, one folder per major version
// (2, 3, 4) under "Tovan/Firebird/" on the program's drive: the client of the
// server's version is the one every connection loads.
#include <string>

class TFirebirdClient {
public:
    TFirebirdClient() = delete;

    // "firebird_3_client".
    static std::string ClientName(int ifFBNum);
    // "<drive>/Tovan/Firebird/" with trailing delimiter.
    static std::string BaseDir();
    // The client library of the version in its client folder, there or not.
    static std::string ClientFile(int ifFBNum);

    // The client library of the major version that the version text begins
    // with, when it is there; empty for an empty text, "Не устанавливать", a
    // version other than 2, 3 and 4, or a client that is not there.
    static std::string FBClientFile(const std::string& cfFirebirdVer);
};
