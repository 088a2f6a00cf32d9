#pragma once
// Server kits and client packages come from the download server as zips
// that hold their folder at the top, each checked against its "_crc"
// companion before it is unpacked. The archive is unpacked beside the
// folder's place and moved in only when it holds the file that makes it
// usable, so a failed, refused or wrong fetch leaves whatever was there
// before as it was.
#include <string>

class IMainThread;

namespace fbkit {

// Fetches the archive of folderName (KitArchiveUrl) into archiveFile,
// replacing any archive left there, and puts the folder under baseDir (with
// trailing delimiter) when it holds `marker`; an incomplete folder of that
// name is replaced then. qtyRepeat: further attempts, -1 for five. A caller
// on the thread of the windows names it (mainThread): its messages are
// served while the archive comes. Returns the download's text: empty on
// success, else why not.
std::string FetchFolder(const std::string& folderName, const std::string& marker, const std::string& baseDir,
                        const std::string& archiveFile, int qtyRepeat, IMainThread* mainThread = nullptr);

} // namespace fbkit
