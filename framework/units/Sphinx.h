#pragma once
// The search client's unit: its default server and the tables that escape a
// query's special characters. This program searches nothing; the unit only
// sets its defaults at start-up and, at shut-down, ends a client that
// someone made.
#include <array>
#include <memory>
#include <string>

class TSphinxClient {
public:
    virtual ~TSphinxClient() = default;
    virtual bool Connected() const = 0;
    virtual void Disconnect() = 0;
};

struct TSphinxUnit {
    static constexpr int kEscapes = 17;
    std::string DefaultHost; // "localhost" after start-up
    int DefaultPort = 0;     // 9312
    // A query character and, at the same index, its escaped form.
    std::array<std::string, kEscapes> QueryChars;
    std::array<std::string, kEscapes> EscapedChars;
    std::unique_ptr<TSphinxClient> Client; // nothing here makes one
};

TSphinxUnit& SphinxUnit();
void SphinxUnitStart();
// A connected client is disconnected, then freed; host and tables are cleared.
void SphinxUnitEnd();
