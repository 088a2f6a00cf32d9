// The archive wrapper: names and folders, a round trip in both modes,
// archives that try to write outside the target folder, damaged or cut
// archives, and archives the disk has no room for, which unpack nothing.
#include "framework/archive/MyZipper.h"

#include "tests/framework/archive/UnpackedFiles.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::FileEntry;
using testsupport::HardlinkEntry;
using testsupport::ReadBytes;
using testsupport::SymlinkEntry;
using testsupport::WriteBytes;

namespace {

// The files this process has open.
long OpenFiles() {
    // Counts the entries of /proc/self/fd. The iterator holds its own descriptor on that folder
    // while it counts, but every call includes it alike, so only a before/after difference between
    // two calls carries meaning.
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// Runs Extract and returns the TZipperError text, or an empty string on success. Any other
// exception escapes and fails the test. sl is handed to Extract unchanged, so a caller can check
// the names list it fills.
std::string ErrorOf(TZipper& z, const std::string& folder, std::vector<std::string>* sl = nullptr) {
    try {
        z.Extract(folder, sl);
    } catch (const TZipperError& e) {
        return e.what();
    }
    return {};
}

} // namespace

// Dir(rel) is root_ / rel as a string, so every path the tests build lies under the fixture's
// root_ folder rather than the working directory.
class Zipper : public LogFixture {
protected:
    std::string Dir(const std::string& rel) const { return root_ / rel; }
};

// The same name can be judged differently by style: "ab" is refused as a Windows folder but
// allowed as a Posix one. Bare roots, share paths and a drive with no folder are refused, and
// plain relative names pass under both styles.
TEST(ZipperNames, ExtractFolderRules) {
    using platform::PathStyle;
    struct Case {
        const char* name;
        PathStyle style;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"C:", PathStyle::Windows, false},       {"ab", PathStyle::Windows, false},
        {"\\\\srv\\share", PathStyle::Windows, false}, {"/x", PathStyle::Windows, false},
        {"C:\\Tovan\\kit", PathStyle::Windows, true}, {"kits", PathStyle::Windows, true},
        {"//srv/share", PathStyle::Posix, false}, {"/", PathStyle::Posix, false},
        {"///", PathStyle::Posix, false},        {"/tmp/kit", PathStyle::Posix, true},
        {"ab", PathStyle::Posix, true},          {"kits/3", PathStyle::Posix, true},
    };
    // Streaming c.name makes a failing row name itself, because the loop gives no other trace of
    // which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(TZipper::ExtractFolderAllowed(c.name, c.style), c.allowed) << c.name;
}

// The builder of the hostile archives below never drops an entry quietly.
TEST(ArchiveBuilder, RefusesWhatItCannotWrite) {
    // An empty entry name throws runtime_error, and an unsupported format name ("rar") throws
    // invalid_argument, so a hostile case below cannot silently lose the entry it is about.
    testsupport::TempDir dir;
    EXPECT_THROW(testsupport::WriteArchive(dir / "a.zip", {FileEntry("", "x")}), std::runtime_error);
    EXPECT_THROW(testsupport::WriteArchive(dir / "a.rar", {FileEntry("a.txt", "x")}, "rar"), std::invalid_argument);
}

// A relative name is joined onto layout_.programDir. Ext is the last extension in lower case:
// "kit.Tar.GZ" gives ".gz", not ".tar.gz".
TEST_F(Zipper, RelativeNamesAreInTheProgramFolder) {
    TZipper z;
    z.SetFilename("A.ZIP");
    EXPECT_EQ(z.Filename(), layout_.programDir + "A.ZIP");
    EXPECT_EQ(z.Ext(), ".zip");
    z.SetFilename(Dir("kit.Tar.GZ"));
    EXPECT_EQ(z.Filename(), Dir("kit.Tar.GZ"));
    EXPECT_EQ(z.Ext(), ".gz");
    // SetBaseDir resolves "files" the same way and adds a trailing slash. The next two checks pin
    // the defaults: level 3 and any-format mode off.
    z.SetBaseDir("files");
    EXPECT_EQ(z.BaseDir(), layout_.programDir + "files/");
    EXPECT_EQ(z.CompressionLevel(), 3);
    EXPECT_FALSE(z.IsJclCompression());

    // The folder rules are applied before anything is made, and the refused name is quoted in the
    // text.
    EXPECT_EQ(ErrorOf(z, "//srv/share"), "TZipper.Extract: Неверно задана папка для распаковки: //srv/share");
    // "blocker" is a plain file, so blocker/sub cannot be created. The failure text names the
    // folder that could not be made.
    WriteBytes(Dir("blocker"), "x");
    EXPECT_EQ(ErrorOf(z, Dir("blocker/sub")), "Directory " + Dir("blocker/sub") + " can not be created");
}

// Save with no AddFiles call leaves no archive file at all, not even an empty one.
TEST_F(Zipper, SaveWithoutFilesWritesNothing) {
    TZipper z;
    z.SetFilename(Dir("empty.zip"));
    z.Save();
    EXPECT_FALSE(fs::exists(Dir("empty.zip")));
}

TEST_F(Zipper, ZipRoundTripStoresBareNamesAndListsEntriesInOrder) {
    fs::create_directories(Dir("src/sub"));
    WriteBytes(Dir("src/a.txt"), "alpha");
    WriteBytes(Dir("src/sub/b.txt"), std::string(100000, 'b'));
    WriteBytes(Dir("src/.hidden.txt"), "h");
    WriteBytes(Dir("src/c.bin"), "not matched");
    // Each level writes a fresh archive and reads it back, so every supported level must give the
    // same entries and bytes.
    for (uint8_t level : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(int(level));
        // Removing the previous archive makes Save create it anew rather than update it; the
        // update path is tested below.
        fs::remove(Dir("out.zip"));
        TZipper z;
        z.SetFilename(Dir("out.zip"));
        z.SetBaseDir(Dir("src"));
        z.SetCompressionLevel(level);
        // The pattern drops c.bin, and clearing faHidden from faAnyFile drops .hidden.txt.
        // sub/b.txt is still found, so AddFiles looks into subfolders and stores the bare name
        // "b.txt".
        z.AddFiles("*.txt", TZipper::faAnyFile & ~TZipper::faHidden);
        z.Save();

        TZipper r;
        r.SetFilename(Dir("out.zip"));
        std::vector<std::string> names;
        // Every level extracts into the same folder under the program folder, so each pass
        // overwrites the last one's files.
        r.Extract("unpacked", &names); // relative: under the program folder
        // Sorting keeps this check independent of the order Extract reports entries in.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(ReadBytes(layout_.programDir + "unpacked/b.txt"), std::string(100000, 'b'));
        EXPECT_EQ(ReadBytes(layout_.programDir + "unpacked/a.txt"), "alpha");
    }
}

// Two separate Saves into p.zip each add one file. The second must keep the first's entry, which
// shows Save updates an existing archive.
TEST_F(Zipper, LaterSaveKeepsEntriesAndPasswordProtects) {
    WriteBytes(Dir("one.txt"), "1");
    WriteBytes(Dir("two.txt"), "2");
    for (const char* name : {"one.txt", "two.txt"}) {
        TZipper z;
        z.SetFilename(Dir("p.zip"));
        z.SetBaseDir(root_.path());
        z.SetPassword("секрет");
        z.AddFiles(name);
        z.Save();
    }
    TZipper ok;
    ok.SetFilename(Dir("p.zip"));
    ok.SetPassword("секрет");
    std::vector<std::string> names;
    ok.Extract(Dir("good"), &names);
    // Both entries come back in the order they were saved.
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(ReadBytes(Dir("good/one.txt")), "1");

    TZipper wrong;
    wrong.SetFilename(Dir("p.zip"));
    // With no password the first entry fails, and the text names it together with the archive.
    EXPECT_EQ(ErrorOf(wrong, Dir("bad")), "Error while extracting of file one.txt with archive " + Dir("p.zip") +
                                              " = неверный пароль архива или архив поврежден");
}

// The archive's second entry has a damaged header. Updating it must fail without replacing the old
// file and without leaking a descriptor.
TEST_F(Zipper, SaveOverAnArchiveItCannotReadWholeKeepsIt) {
    testsupport::WriteArchive(Dir("old.zip"), {FileEntry("one.txt", "1"), FileEntry("two.txt", "2")});
    std::string bytes = ReadBytes(Dir("old.zip"));
    // Starting the search at offset 4 skips the first entry's header at offset 0.
    const size_t second = bytes.find("PK\3\4", 4); // the second entry's local header
    ASSERT_NE(second, std::string::npos);
    // Changing the signature's last byte from 4 to 7 makes that header unreadable while the rest
    // of the file stays as it was.
    bytes[second + 3] = '\7';
    WriteBytes(Dir("old.zip"), bytes);
    WriteBytes(Dir("three.txt"), "3");
    const long before = OpenFiles();

    TZipper z;
    z.SetFilename(Dir("old.zip"));
    z.SetBaseDir(root_.path());
    z.AddFiles("three.txt");
    try {
        z.Save();
        ADD_FAILURE() << "saved without the entry it could not read";
    } catch (const TZipperError& e) {
        EXPECT_EQ(std::string(e.what()), "Error while updating archive " + Dir("old.zip") + " = архив поврежден");
    }
    EXPECT_TRUE(ReadBytes(Dir("old.zip")) == bytes) << "the archive stays as it was";
    // No leftover temporary "<name>.tmp" after the failed update.
    EXPECT_FALSE(fs::exists(Dir("old.zip.tmp")));

    TZipper reader;
    reader.SetFilename(Dir("old.zip"));
    EXPECT_EQ(ErrorOf(reader, Dir("target")),
              "Error while extracting archive " + Dir("old.zip") + " = архив поврежден");
    EXPECT_EQ(OpenFiles(), before) << "no archive is left open";
}

TEST_F(Zipper, FailedSaveLeavesNoFileOpen) {
    // The temporary name Save writes to points at /dev/full, so every write into it fails with no
    // space left.
    fs::create_symlink("/dev/full", Dir("out.zip.tmp")); // every write fails: the disk is full
    WriteBytes(Dir("b.txt"), "b");
    // Sizes around the library's write block: the failure comes in the data of
    // the first file or in the header of the second.
    for (size_t size = 9984; size <= 10304; size += 16) {
        SCOPED_TRACE(size);
        WriteBytes(Dir("a.txt"), std::string(size, 'a'));
        const auto before = OpenFiles();
        TZipper z;
        z.SetFilename(Dir("out.zip"));
        z.SetBaseDir(root_.path());
        z.SetCompressionLevel(0);
        z.AddFiles("a.txt");
        z.AddFiles("b.txt");
        try {
            z.Save();
            ADD_FAILURE() << "saved on a full disk";
        } catch (const TZipperError& e) {
            EXPECT_TRUE(std::string(e.what()).ends_with(" = нет места на диске")) << e.what();
        }
        // The descriptor count and the absent final archive show a failed save closes its files
        // and never renames the temporary into place.
        EXPECT_EQ(OpenFiles(), before);
        EXPECT_FALSE(fs::exists(Dir("out.zip")));
        // A failed Save may remove the temporary link while cleaning up; recreating it lets the
        // next size hit /dev/full too.
        if (!fs::is_symlink(Dir("out.zip.tmp")))
            fs::create_symlink("/dev/full", Dir("out.zip.tmp"));
    }
}

// The entry that cannot be put in place comes after one that replaced a file:
// the failure puts the replaced file back, and nothing of the archive stays.
TEST_F(Zipper, EntryThatCannotBeWrittenStopsWithTheFailureText) {
    // z.txt cannot be placed because target/z.txt is a folder holding another folder. By then
    // first.txt has already replaced the old file, so this tests putting that file back.
    testsupport::WriteArchive(Dir("a.zip"), {FileEntry("first.txt", "1"), FileEntry("sub/new.txt", "n"),
                                             FileEntry("z.txt", "x")});
    fs::create_directories(Dir("target/sub"));
    WriteBytes(Dir("target/first.txt"), "old");
    WriteBytes(Dir("target/sub/kept.txt"), "k");
    fs::create_directories(Dir("target/z.txt/occupied"));
    // Snapshot of the tree before the unpack, compared whole after the failure.
    const std::vector<std::string> before = FilesUnder(Dir("target"));
    TZipper z;
    z.SetFilename(Dir("a.zip"));
    std::vector<std::string> names;
    EXPECT_EQ(ErrorOf(z, Dir("target"), &names),
              "Error while extracting of file z.txt with archive " + Dir("a.zip") + " = на его месте находится папка");
    // A failed unpack reports no names, even for entries it had already put in place.
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(FilesUnder(Dir("target")), before);
    EXPECT_EQ(ReadBytes(Dir("target/first.txt")), "old");

    // Without the obstacle the archive goes in whole, into the folders already there.
    fs::remove_all(Dir("target/z.txt"));
    // The same TZipper is reused, so the failure leaves the object usable. Names come back in
    // archive order.
    EXPECT_EQ(ErrorOf(z, Dir("target"), &names), "");
    EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "sub/new.txt", "z.txt"}));
    // sub/kept.txt stays beside sub/new.txt: an existing folder is merged into, not replaced.
    EXPECT_EQ(FilesUnder(Dir("target")),
              (std::vector<std::string>{"first.txt", "sub", "sub/kept.txt", "sub/new.txt", "z.txt"}));
    EXPECT_EQ(ReadBytes(Dir("target/first.txt")), "1");
}

// Damage that only the entries' own checksums or the archive's end show:
// the whole unpack fails on it, naming the entry and the reason, and the
// folder keeps what it had.
TEST_F(Zipper, DamagedOrCutArchivesUnpackNothing) {
    // Noise is stored almost as is by deflate. The text below compresses well, so a flip inside it
    // hits real deflate codes.
    const std::string noise = Noise(20000);
    // Text is coded by the deflate stream; the noise it would only copy.
    std::string text;
    for (int line = 0; line < 4000; ++line)
        text += "line " + std::to_string(line * 7919 % 10007) + " of the kit\n";
    const std::vector<testsupport::ArchiveEntry> entries = {FileEntry("kit/first.txt", "new first"),
                                                            FileEntry("kit/big.bin", noise),
                                                            FileEntry("kit/text.txt", text),
                                                            FileEntry("kit/last.txt", "last")};
    // The same four entries are written as a stored zip, a deflated zip and a tar. WriteArchive
    // returns the bytes, which the cases below cut and alter.
    const std::string stored = testsupport::WriteArchive(Dir("stored.zip"), entries, "zip", "zip:compression=store");
    const std::string deflated =
        testsupport::WriteArchive(Dir("deflated.zip"), entries, "zip", "zip:compression=deflate");
    const std::string tar = testsupport::WriteArchive(Dir("kit.tar"), entries, "tar");
    // The first "PK\1\2" marks the start of the central directory. In the stored archive,
    // big.bin's data appears verbatim, so its first 64 bytes locate it.
    const size_t directory = stored.find("PK\1\2");
    const size_t bigData = stored.find(noise.substr(0, 64));
    ASSERT_NE(directory, std::string::npos);
    ASSERT_NE(bigData, std::string::npos);
    // The central directory's record of big.bin with another size.
    std::string resized = stored;
    // A central directory record has 46 fixed bytes before the entry name, so its signature lies
    // 46 bytes before "kit/big.bin". The assert checks that.
    const size_t record = resized.find("kit/big.bin", directory) - 46;
    ASSERT_EQ(resized.compare(record, 4, "PK\1\2"), 0);
    // Offset 24 of that record starts the little-endian uncompressed size, so raising its lowest
    // byte makes the recorded size differ from the entry's local header.
    resized[record + 24] = static_cast<char>(resized[record + 24] + 1); // uncompressed size, lowest byte

    const std::string damaged = "архив поврежден";
    const std::string cut = "нет центрального каталога zip: архив обрезан или не является zip-архивом";
    // entry empty means the failure is about the whole archive; logged empty means any libarchive
    // text is accepted in the log.
    struct Case {
        const char* what;
        std::string bytes;
        const char* ext;
        bool anyFormat;
        std::string entry;  // named in the failure text; empty: the archive's failure
        std::string reason; // the user's reason
        std::string logged; // how libarchive's own text, in the log, starts; empty: any
    };
    // A cut zip loses its central directory, so it fails at the archive level with the cut text. A
    // cut tar is read sequentially and fails on the entry it was inside.
    const Case cases[] = {
        {"100 bytes flipped inside a stored entry", testsupport::FlipInsideEntry(stored, "kit/big.bin", 100), ".zip",
         false, "kit/big.bin", damaged, "ZIP bad CRC: "},
        {"the same read in the any-format mode", testsupport::FlipInsideEntry(stored, "kit/big.bin", 100), ".zip", true,
         "kit/big.bin", damaged, "ZIP bad CRC: "},
        {"100 bytes flipped inside a deflated entry", testsupport::FlipInsideEntry(deflated, "kit/text.txt", 100),
         ".zip", false, "kit/text.txt", damaged, ""},
        {"one byte flipped inside a stored entry", testsupport::FlipInsideEntry(stored, "kit/big.bin", 1), ".zip",
         false, "kit/big.bin", damaged, "ZIP bad CRC: "},
        {"cut inside an entry", stored.substr(0, bigData + noise.size() / 2), ".zip", false, "", cut, ""},
        {"cut before the central directory", stored.substr(0, directory), ".zip", false, "", cut, ""},
        {"cut inside the central directory", stored.substr(0, directory + 30), ".zip", false, "", cut, ""},
        {"cut inside the central directory, any-format mode", stored.substr(0, directory + 30), ".zip", true, "", cut,
         ""},
        {"size in the central directory differs from the entry's", resized, ".zip", false, "kit/big.bin",
         "архив поврежден или имеет неизвестный формат", "Inconsistent uncompressed size: "},
        {"tar cut inside an entry", tar.substr(0, tar.find(noise.substr(0, 64)) + 1000), ".tar", true, "kit/big.bin",
         damaged, "Truncated tar archive"},
    };
    // Each case rebuilds the target with an old first.txt and an unrelated keep.txt. Both must
    // survive the failed unpack unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The archive keeps the case's extension, since the any-format mode chooses its reader by
        // extension.
        const std::string archive = Dir(std::string("damaged") + c.ext);
        WriteBytes(archive, c.bytes);
        fs::remove_all(Dir("target"));
        fs::create_directories(Dir("target/kit"));
        WriteBytes(Dir("target/kit/first.txt"), "old first");
        WriteBytes(Dir("target/keep.txt"), "keep");
        const std::vector<std::string> before = FilesUnder(Dir("target"));
        TZipper z;
        z.SetFilename(archive);
        z.SetIsJclCompression(c.anyFormat);
        std::vector<std::string> names;
        // Counting log lines first lets the check below demand exactly one new line per failure.
        const auto logged = testsupport::ReadLogMessages(DayFile()).size();
        const std::string error = ErrorOf(z, Dir("target"), &names);
        const std::string head = c.entry.empty()
                                     ? "Error while extracting archive " + archive + " = "
                                     : "Error while extracting of file " + c.entry + " with archive " + archive + " = ";
        EXPECT_EQ(error, head + c.reason);
        // libarchive's own words are in the log, once.
        const auto lines = testsupport::ReadLogMessages(DayFile());
        ASSERT_EQ(lines.size(), logged + 1);
        // The log line starts with the user's head and then libarchive's own text, and the next
        // check proves it is not merely the user's reason repeated.
        EXPECT_TRUE(lines.back().starts_with("Error: TZipper: " + head + c.logged)) << lines.back();
        EXPECT_NE(lines.back(), "Error: TZipper: " + error);
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(FilesUnder(Dir("target")), before);
        EXPECT_EQ(ReadBytes(Dir("target/kit/first.txt")), "old first");
    }

    // The undamaged archives unpack whole in both modes.
    for (const auto& [file, anyFormat] : {std::pair{"stored.zip", false}, {"deflated.zip", true}, {"kit.tar", true}}) {
        SCOPED_TRACE(file);
        fs::remove_all(Dir("target"));
        TZipper z;
        z.SetFilename(Dir(file));
        z.SetIsJclCompression(anyFormat);
        EXPECT_EQ(ErrorOf(z, Dir("target")), "");
        EXPECT_EQ(ReadBytes(Dir("target/kit/big.bin")), noise);
        EXPECT_EQ(ReadBytes(Dir("target/kit/text.txt")), text);
        EXPECT_EQ(FilesUnder(Dir("target")),
                  (std::vector<std::string>{"kit", "kit/big.bin", "kit/first.txt", "kit/last.txt", "kit/text.txt"}));
    }
}

// A file system out of files: the entry that cannot be made says so in the
// system's words, and nothing of the archive stays.
TEST_F(Zipper, AnEntryTheDiskHasNoRoomForSaysWhy) {
    std::vector<testsupport::ArchiveEntry> entries;
    // Twenty one-byte entries are more than the disk's third argument, 12, lets the file system
    // hold. The heading calls this a file system out of files.
    for (int i = 0; i < 20; ++i)
        entries.push_back(FileEntry("f" + std::to_string(i), "x"));
    testsupport::WriteArchive(Dir("many.zip"), entries);
    fs::create_directories(Dir("target"));
    testsupport::SmallDisk disk(Dir("target"), 16 << 20, 12);
    TZipper z;
    z.SetFilename(Dir("many.zip"));
    const std::string error = ErrorOf(z, Dir("target"));
    // Only the prefix is fixed, because the check leaves open which fN is the first that cannot be
    // made.
    EXPECT_TRUE(error.starts_with("Error while extracting of file f")) << error;
    EXPECT_TRUE(error.ends_with(" = нет места на диске")) << error;
    // Entries made before the failing one are removed too.
    EXPECT_TRUE(FilesUnder(Dir("target")).empty());
}

// An archive whose entries, by their recorded sizes, need more than the
// disk has free is refused before anything is written: 32 MiB of zeros
// packed into a few kilobytes would otherwise fill an 8 MiB disk and stay.
TEST_F(Zipper, AnArchiveTheDiskCannotHoldIsRefusedBeforeAnythingIsWritten) {
    fs::create_directories(Dir("target"));
    // An 8 MiB disk against 32 MiB of zeros that deflate packs into a few kilobytes.
    testsupport::SmallDisk disk(Dir("target"), 8 << 20);
    WriteBytes(Dir("target/keep.txt"), "keep");
    testsupport::WriteArchive(Dir("bomb.zip"), {FileEntry("kit/zeros.bin", std::string(32 << 20, '\0'))}, "zip",
                              "zip:compression=deflate");
    // The packed size is far below the free room, so only the entries' recorded sizes can reveal
    // the problem.
    ASSERT_LT(fs::file_size(Dir("bomb.zip")), 1u << 20);
    // Making even a short-lived staging folder inside target would change its mtime. Equal seconds
    // and nanoseconds show nothing was created in it.
    struct stat before {};
    ASSERT_EQ(::stat(Dir("target").c_str(), &before), 0);
    const int64_t free = disk.FreeBytes();

    TZipper z;
    z.SetFilename(Dir("bomb.zip"));
    std::vector<std::string> names;
    EXPECT_EQ(ErrorOf(z, Dir("target"), &names),
              "Error while extracting archive " + Dir("bomb.zip") +
                  " = нет места на диске: для распаковки нужно 37 МБ, свободно 7 МБ");
    EXPECT_TRUE(names.empty());
    // Not even the unpacking folder was made: the target folder never changed.
    struct stat after {};
    ASSERT_EQ(::stat(Dir("target").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Free space unchanged means no data was written anywhere on the disk.
    EXPECT_EQ(disk.FreeBytes(), free);
    EXPECT_EQ(FilesUnder(Dir("target")), std::vector<std::string>{"keep.txt"});

    // An archive the disk holds with room to spare goes in.
    const std::string noise = Noise(2 << 20);
    testsupport::WriteArchive(Dir("fits.zip"), {FileEntry("kit/noise.bin", noise)});
    TZipper fits;
    fits.SetFilename(Dir("fits.zip"));
    EXPECT_EQ(ErrorOf(fits, Dir("target")), "");
    EXPECT_EQ(ReadBytes(Dir("target/kit/noise.bin")), noise);
}

TEST_F(Zipper, HostileArchivesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::vector<testsupport::ArchiveEntry> entries;
        const char* format;
    };
    const std::vector<Case> cases = {
        {"dot-dot", {FileEntry("ok.txt", "1"), FileEntry("../escaped.txt", "x")}, "zip"},
        {"dot-dot inside", {FileEntry("ok.txt", "1"), FileEntry("a/../../escaped.txt", "x")}, "zip"},
        {"backslashes", {FileEntry("ok.txt", "1"), FileEntry("a\\..\\..\\escaped.txt", "x")}, "zip"},
        {"absolute", {FileEntry("ok.txt", "1"), FileEntry(Dir("escaped.txt"), "x")}, "tar"},
        {"drive letter", {FileEntry("ok.txt", "1"), FileEntry("C:/escaped.txt", "x")}, "zip"},
        {"absolute symlink", {FileEntry("ok.txt", "1"), SymlinkEntry("link", Dir(""))}, "tar"},
        {"symlink climbing out", {FileEntry("ok.txt", "1"), SymlinkEntry("sub/link", "../../escaped.txt")}, "tar"},
        {"hard link out", {FileEntry("ok.txt", "1"), HardlinkEntry("hl", "../escaped.txt")}, "tar"},
        {"symlink named from \"./\" climbing out", {FileEntry("ok.txt", "1"), SymlinkEntry("./link", "../escaped.txt")}, "tar"},
        {"symlink named with an empty folder part", {FileEntry("ok.txt", "1"), SymlinkEntry("a//link", "../../escaped.txt")}, "tar"},
        {"symlink out through another link",
         {FileEntry("ok.txt", "1"), SymlinkEntry("d/up", ".."), SymlinkEntry("link", "d/up/../escaped.txt")}, "tar"},
        {"symlinks in a loop", {FileEntry("ok.txt", "1"), SymlinkEntry("a", "b"), SymlinkEntry("b", "a")}, "tar"},
        // The link inside a/ stays inside; its second name at the top leads out.
        {"hard link to a symlink",
         {FileEntry("ok.txt", "1"), SymlinkEntry("a/s", "../ok.txt"), HardlinkEntry("h", "a/s")}, "tar"},
        {"hard link to a hard link to a symlink",
         {FileEntry("ok.txt", "1"), SymlinkEntry("a/s", "../ok.txt"), HardlinkEntry("a/h", "a/s"),
          HardlinkEntry("h", "a/h")}, "tar"},
        {"line breaks in the name",
         {FileEntry("ok.txt", "1"), FileEntry("../x\r\n01.01.2026 00:00:00:000 [main] Info: x\ny", "x")}, "tar"},
        // No rule refuses this name: the file system does, and libarchive's
        // text of it quotes the name.
        {"line breaks in a name too long to write",
         {FileEntry("ok.txt", "1"),
          FileEntry("x\r\n01.01.2026 00:00:00:000 [main] Info: x" + std::string(300, 'A'), "x")}, "tar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = Dir(std::string("evil.") + c.format);
        testsupport::WriteArchive(archive, c.entries, c.format);
        fs::remove_all(Dir("target"));
        TZipper z;
        z.SetFilename(archive);
        // tar archives are read in any-format mode; zip ones in plain mode.
        z.SetIsJclCompression(std::string(c.format) == "tar");
        const std::string error = ErrorOf(z, Dir("target"));
        EXPECT_EQ(error.rfind("Error while extracting of file ", 0), 0u) << error;
        // The line-break cases put a CR/LF and text shaped like a log line into a name. The error
        // text must carry no break, so such a name cannot start a line of its own in the log.
        EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << "a name from the archive breaks the line";
        // target did not exist before, so Extract created it; a refusal must remove it again.
        EXPECT_FALSE(fs::exists(Dir("target"))) << "the folder the refused unpack made is left";
        EXPECT_FALSE(fs::exists(Dir("escaped.txt")));
        EXPECT_FALSE(fs::exists(root_.path() + "/../escaped.txt"));
    }
}

// A folder that was there before a refused unpack stays, with what it held;
// one the unpack made for it goes, up to the first that was there.
TEST_F(Zipper, ARefusedUnpackRemovesOnlyTheFoldersItMade) {
    // The archive is refused at h, a hard link to a symlink, after ok.txt and a/s.
    testsupport::WriteArchive(Dir("evil.tar"),
                              {FileEntry("ok.txt", "1"), SymlinkEntry("a/s", "../ok.txt"), HardlinkEntry("h", "a/s")},
                              "tar");
    fs::create_directories(Dir("there"));
    WriteBytes(Dir("there/mine.txt"), "mine");
    // In the first pass the folder exists; in the second, made and made/deeper do not. The refusal
    // must remove both, but not "there", which existed before.
    for (const char* folder : {"there", "there/made/deeper"}) {
        SCOPED_TRACE(folder);
        TZipper z;
        z.SetFilename(Dir("evil.tar"));
        z.SetIsJclCompression(true);
        EXPECT_EQ(ErrorOf(z, Dir(folder)), "Error while extracting of file h with archive " + Dir("evil.tar") +
                                               " = жесткая ссылка на символическую ссылку");
        EXPECT_EQ(FilesUnder(Dir("there")), std::vector<std::string>{"mine.txt"});
    }
}

// These links all resolve inside target. bin/lib points to lib, so "up" goes bin/lib/.. and lands
// on target itself.
TEST_F(Zipper, LinksThatStayInsideAreExtracted) {
    testsupport::WriteArchive(Dir("kit.tar"),
                              {FileEntry("lib/libfbclient.so.3.0", "client"),
                               SymlinkEntry("lib/libfbclient.so", "libfbclient.so.3.0"),
                               SymlinkEntry("bin/lib", "../lib"), SymlinkEntry("up", "bin/lib/..")},
                              "tar");
    TZipper z;
    z.SetFilename(Dir("kit.tar"));
    z.SetIsJclCompression(true);
    EXPECT_EQ(ErrorOf(z, Dir("target")), "");
    EXPECT_EQ(fs::read_symlink(Dir("target/lib/libfbclient.so")), "libfbclient.so.3.0");
    // Reading through the directory link bin/lib shows it was created as a real, working link.
    EXPECT_EQ(ReadBytes(Dir("target/bin/lib/libfbclient.so")), "client");
    EXPECT_EQ(fs::read_symlink(Dir("target/up")), "bin/lib/..");
}

// A caller that moves the folder "Firebird_4_x64" away from the rest of the
// unpacked archive, beside its neighbours: a link below it that reaches out
// of it, even only as far as the unpacking folder, would land in a
// neighbour, and the folder itself must be no link.
TEST_F(Zipper, LinksBelowAFolderMovedOnItsOwnStayInsideIt) {
    // refused empty means the case must extract; otherwise it names the entry the failure must
    // report.
    struct Case {
        const char* what;
        std::vector<testsupport::ArchiveEntry> entries;
        std::string refused; // the entry the failure names; empty: extracted
    };
    // In the third case, d/up leads back to the moved folder, so d/up/.. is the unpacking folder.
    // x then reaches the neighbour, which stays inside target but not inside the folder given to
    // SetLinksWithin.
    const Case cases[] = {
        {"a link to the neighbour's file",
         {FileEntry("Firebird_4_x64/firebird.conf", "conf"),
          SymlinkEntry("Firebird_4_x64/security3.fdb", "../Firebird_3_x64/security3.fdb")},
         "Firebird_4_x64/security3.fdb"},
        {"the folder itself a link",
         {FileEntry("Firebird_3_x64/firebird.conf", "conf"), SymlinkEntry("Firebird_4_x64", "Firebird_3_x64")},
         "Firebird_4_x64"},
        {"out by way of another link below it",
         {FileEntry("Firebird_4_x64/firebird.conf", "conf"), SymlinkEntry("Firebird_4_x64/d/up", ".."),
          SymlinkEntry("Firebird_4_x64/x", "d/up/../Firebird_3_x64/f")},
         "Firebird_4_x64/x"},
        {"links that stay inside",
         {FileEntry("Firebird_4_x64/libfbclient.so", "client"),
          SymlinkEntry("Firebird_4_x64/libfbclient.so.3", "libfbclient.so"),
          SymlinkEntry("Firebird_4_x64/bin/client", "../libfbclient.so")},
         ""},
        {"a link beside the folder, inside the unpacking folder",
         {FileEntry("Firebird_4_x64/firebird.conf", "conf"),
          SymlinkEntry("other/conf", "../Firebird_4_x64/firebird.conf")},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteArchive(Dir("kit.zip"), c.entries);
        fs::remove_all(Dir("target"));
        TZipper z;
        z.SetFilename(Dir("kit.zip"));
        z.SetLinksWithin("Firebird_4_x64");
        const std::string error = ErrorOf(z, Dir("target"));
        if (c.refused.empty()) {
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_EQ(error, "Error while extracting of file " + c.refused + " with archive " + Dir("kit.zip") +
                             " = ссылка ведет за пределы папки");
        // Nothing is left under target after a refused link, including the entries written before
        // it.
        EXPECT_TRUE(FilesUnder(Dir("target")).empty());
    }
    // These reads check the files from the last case, the only one still in target, including
    // other/conf read through its link.
    EXPECT_EQ(ReadBytes(Dir("target/Firebird_4_x64/firebird.conf")), "conf");
    EXPECT_EQ(ReadBytes(Dir("target/other/conf")), "conf");

    // The rule is the caller's: without it the link stays inside the unpacking folder.
    testsupport::WriteArchive(Dir("kit.zip"), cases[0].entries);
    fs::remove_all(Dir("target"));
    TZipper z;
    z.SetFilename(Dir("kit.zip"));
    EXPECT_EQ(ErrorOf(z, Dir("target")), "");
    EXPECT_EQ(fs::read_symlink(Dir("target/Firebird_4_x64/security3.fdb")), "../Firebird_3_x64/security3.fdb");
}

// target/sub is a link to a folder outside, and target/file.txt is a link to a file there. Extract
// must replace both links, not write through them.
TEST_F(Zipper, LinkAlreadyInTheFolderIsReplacedNotFollowed) {
    fs::create_directories(Dir("outside"));
    fs::create_directories(Dir("target"));
    fs::create_directory_symlink(Dir("outside"), Dir("target/sub"));
    fs::create_symlink(Dir("outside/victim.txt"), Dir("target/file.txt"));
    testsupport::WriteArchive(Dir("a.zip"), {FileEntry("sub/planted.txt", "x"), FileEntry("file.txt", "y")});
    TZipper z;
    z.SetFilename(Dir("a.zip"));
    EXPECT_EQ(ErrorOf(z, Dir("target")), "");
    // outside stays empty: neither planted.txt nor victim.txt was written through a link.
    EXPECT_TRUE(FilesUnder(Dir("outside")).empty());
    EXPECT_FALSE(fs::is_symlink(Dir("target/sub")));
    EXPECT_EQ(ReadBytes(Dir("target/sub/planted.txt")), "x");
    EXPECT_FALSE(fs::is_symlink(Dir("target/file.txt")));
}

// A folder in the target named as an unpack names its own staging folder
// but without the unpack's mark (the administrator's, or one an earlier
// version left) is not taken for a killed unpack's: nothing in it is moved
// in, put back or deleted.
TEST_F(Zipper, AFolderNamedLikeAStagingFolderButUnmarkedIsLeftAlone) {
    // A folder named like a staging folder, holding new/, aside/ and a "moving" file, but without
    // the unpack's mark.
    const std::string staging = Dir("target/.unpack-Ab12Cd/");
    fs::create_directories(staging + "new");
    fs::create_directories(staging + "aside");
    WriteBytes(staging + "moving", "");
    WriteBytes(staging + "new/planted.conf", "planted");
    WriteBytes(staging + "aside/kept.conf", "kept");
    testsupport::WriteArchive(Dir("a.zip"), {FileEntry("file.txt", "y")});
    TZipper z;
    z.SetFilename(Dir("a.zip"));
    // The unpack still succeeds and only adds file.txt. Every entry of the look-alike folder
    // stays, as the sorted list shows.
    EXPECT_EQ(ErrorOf(z, Dir("target")), "");
    EXPECT_EQ(FilesUnder(Dir("target")),
              (std::vector<std::string>{".unpack-Ab12Cd", ".unpack-Ab12Cd/aside", ".unpack-Ab12Cd/aside/kept.conf",
                                        ".unpack-Ab12Cd/moving", ".unpack-Ab12Cd/new",
                                        ".unpack-Ab12Cd/new/planted.conf", "file.txt"}));
    EXPECT_EQ(ReadBytes(staging + "aside/kept.conf"), "kept");
}

TEST_F(Zipper, AnyFormatModeReadsByExtensionAndLeavesUnknownOnesAlone) {
    fs::create_directories(Dir("src"));
    WriteBytes(Dir("src/x.txt"), "tar content");
    TZipper w;
    w.SetIsJclCompression(true);
    // With any-format mode on, the ".gz" after ".tar" decides how Save writes, and the same mode
    // reads it back.
    w.SetFilename(Dir("pack.tar.gz"));
    w.SetBaseDir(Dir("src"));
    w.AddFiles("*.txt");
    w.Save();

    TZipper r;
    r.SetIsJclCompression(true);
    r.SetFilename(Dir("pack.tar.gz"));
    std::vector<std::string> names;
    r.Extract(Dir("t"), &names);
    EXPECT_EQ(names, std::vector<std::string>{"x.txt"});
    EXPECT_EQ(ReadBytes(Dir("t/x.txt")), "tar content");

    WriteBytes(Dir("data.abc"), "whatever");
    TZipper u;
    u.SetIsJclCompression(true);
    u.SetFilename(Dir("data.abc"));
    // An extension no reader is chosen for gives no error and writes nothing under u.
    EXPECT_EQ(ErrorOf(u, Dir("u"), &names), "");
    EXPECT_TRUE(FilesUnder(Dir("u")).empty());
}
