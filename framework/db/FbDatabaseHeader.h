#pragma once
// What the first page of a Firebird database file says of the database
// itself, read with plain reads: no server and no attachment, so it works on
// a file that a server holds or that none does.
//
// A create and a restore stamp a new database with the moment it was made
// (and, from on-disk structure 13 on, a database GUID); a file copy carries
// both along, and nothing that serves the database changes them. So they
// tell a database made by a restore from the database it was restored from
// and from any copy of that one, whatever inode or size the file has.
#include <string>

namespace fb {

struct DatabaseHeader {
    int pageSize = 0;
    int odsMajor = 0;
    int odsMinor = 0;
    std::string created; // "dd.mm.yyyy hh:nn:ss.zzzz", as the engine stamped it
    std::string guid;    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; empty when the header has none

    // What no other database carries: the creation stamp, and the GUID when
    // there is one.
    std::string Identity() const { return guid.empty() ? created : created + " " + guid; }
};

// Reads the header of the database file; False with the reason in error
// (Russian) when the file cannot be read or holds no database header of an
// on-disk structure known here (10 to 13: InterBase 6 to Firebird 5).
bool ReadDatabaseHeader(const std::string& file, DatabaseHeader& header, std::string& error);

} // namespace fb
