#pragma once
// A folder that comes from the download server as a zip holding it at the
// top: the archive is checked against its "_crc" companion before it is
// unpacked, unpacked beside the folder's place, and moved in only when the
// caller's check finds it usable, so a failed, refused or wrong fetch leaves
// whatever was there before as it was. Its links are judged against the
// folder itself, where they end up, not against the unpacking folder; what
// is moved in is on disk first.
// Each fetch works in a folder of its own beside the folder's place,
// "<name>.fetch-XXXXXX", free when made and marked as the program's
// (SetAside.h): the archive is unpacked there, and the folder replaced waits
// there while the new one moves in. It takes the old folder's place in one
// swap where the file system has one; elsewhere a kill between its two
// renames is completed by the next fetch or look for the folder
// (SettleFolderSwap). One fetch of a base folder's folders at a time: each
// holds an exclusive lock on the base folder, which a look takes without
// waiting, so that it never settles what a fetch under way has set aside.
// A folder under any other name ("<name>.old" kept by hand, or left by an
// earlier version) is never moved or deleted.
#include <functional>
#include <string>

class IDownloadFrameHost;
class IMainThread;

struct TFolderDownload {
    // The archive; its checksum companion is this address followed by "_crc".
    std::string url;
    // The folder at the archive's top, and the folder (with trailing
    // delimiter) it goes into.
    std::string folderName;
    std::string baseDir;
    // Where the archive is written; it is gone afterwards.
    std::string archiveFile;
    // Further attempts, -1 for five.
    int qtyRepeat = -1;
    // Why the unpacked folder (with trailing delimiter) is not usable; empty
    // when it is.
    std::function<std::string(const std::string& stagedFolder)> check;
    // The loading frame over a window while the archive comes (optional).
    IDownloadFrameHost* frame = nullptr;
    std::string frameCaption;
    IMainThread* mainThread = nullptr;
};

// Fetches and places the folder, replacing an unusable one of that name.
// Returns the download's text: empty on success, else why not.
std::string DownloadFolder(const TFolderDownload& fetch);

// Completes a replace of the folder (folderName in baseDir, with trailing
// delimiter) that a kill cut short: the folder it had set aside goes back
// under its name when nothing is there, and is removed when its successor
// is in place. Called before the folder is looked for; a fetch calls it
// first. While another fetch in baseDir is under way it does nothing: that
// fetch settles what it set aside. Empty when done (or nothing to do), else
// why not (logged).
std::string SettleFolderSwap(const std::string& baseDir, const std::string& folderName);
