#pragma once
// The product's own Firebird client libraries, one folder per major version
// (2, 3, 4) under "Tovan/Firebird/" on the program's drive: the client of the
// server's version is the one every connection loads. A missing one is
// fetched from the download server the first time it is needed.
#include <string>

class TpFIBTransaction;

class IMainThread;

class TFirebirdClient {
public:
    TFirebirdClient() = delete;

    // "firebird_3_client".
    static std::string ClientName(int ifFBNum);
    // "<drive>/Tovan/Firebird/" with trailing delimiter.
    static std::string BaseDir();
    // The client library of the version in its client folder, there or not.
    static std::string ClientFile(int ifFBNum);
    // Where the client package is downloaded to: "<BaseDir>firebird_3_client.zip".
    static std::string ArchiveFile(int ifFBNum);

    // The client library of the major version that the version text begins
    // with, fetched and unpacked when it is not there yet; empty for an empty
    // text, "Не устанавливать", a version other than 2, 3 and 4, or a client
    // that cannot be had (logged). A caller on the thread of the windows names
    // it: its messages are served while the client comes.
    static std::string FBClientFile(const std::string& cfFirebirdVer, IMainThread* mainThread = nullptr);
    // The same, with the reason in words in cfError when a client of 2, 3 or
    // 4 cannot be had (emptied first).
    static std::string FBClientFile(const std::string& cfFirebirdVer, std::string& cfError,
                                    IMainThread* mainThread = nullptr);

    // The engine version of the database behind a read transaction of a
    // connected database ("3.0.11.33637"); empty (logged) when it cannot be read.
    static std::string GetFirebirdVer(TpFIBTransaction* ARdTr);
    // The same, raising the query's error.
    static std::string QueryEngineVersion(TpFIBTransaction* ARdTr);

private:
    static std::string Fetch(int ifFBNum, IMainThread* mainThread, std::string& error);
};
