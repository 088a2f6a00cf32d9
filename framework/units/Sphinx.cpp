/*
 * Keeps the search unit in a function-local static. Start sets the default server and builds the
 * two parallel escape tables. End disconnects and frees any client, then clears everything.
 */
#include "framework/units/Sphinx.h"

TSphinxUnit& SphinxUnit() {
    static TSphinxUnit unit;
    return unit;
}

void SphinxUnitStart() {
    TSphinxUnit& u = SphinxUnit();
    u.DefaultHost = "localhost";
    u.DefaultPort = 9312;
    // The search syntax's operators, quotes and line breaks; each is escaped
    // by a backslash before it.
    static constexpr char kChars[TSphinxUnit::kEscapes] = {'\\', '(', ')', '|', '-', '!', '@', '~', '"',
                                                           '&',  '/', '^', '$', '=', '\'', '\r', '\n'};
    // Index i pairs a character with its escaped form, e.g. "(" with "\(" and the backslash with
    // two backslashes.
    for (int i = 0; i < TSphinxUnit::kEscapes; ++i) {
        u.QueryChars[i] = std::string(1, kChars[i]);
        u.EscapedChars[i] = std::string("\\") + kChars[i];
    }
}

void SphinxUnitEnd() {
    TSphinxUnit& u = SphinxUnit();
    // Disconnect is called only on a connected client.
    if (u.Client && u.Client->Connected())
        u.Client->Disconnect();
    u.Client.reset();
    u.DefaultHost.clear();
    u.DefaultPort = 0;
    u.QueryChars = {};
    u.EscapedChars = {};
}
