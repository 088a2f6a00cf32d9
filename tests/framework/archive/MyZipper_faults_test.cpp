// Unpacks with something done between the checks and the writing: the shim
// runs it when the unpack makes its staging folder, after the checks found
// the archive sound and the room enough, before the first entry is written.
#include "framework/archive/MyZipper.h"

#include "tests/framework/archive/UnpackedFiles.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/faultshim/FaultShim.h"

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::FileEntry;
using testsupport::ReadBytes;
using testsupport::SymlinkEntry;

using ZipperFaults = LogFixture;

// The disk fills up while the entries are written. The library reports the
// failed write only as a warning, and would leave the file at its full size,
// zeros at its end, and the unpack a success.
TEST_F(ZipperFaults, ADiskThatFillsUpWhileUnpackingFailsTheWholeUnpack) {
    const std::string noise = Noise(1 << 20);
    const std::string archive = root_ / "kit.tar";
    testsupport::WriteArchive(archive,
                              {FileEntry("kit/first.txt", "first"), FileEntry("kit/big.bin", noise),
                               FileEntry("kit/last.txt", "last")},
                              "tar");
    const std::string target = root_ / "target";
    fs::create_directories(target);
    testsupport::SmallDisk disk(target, 16 << 20);
    testsupport::WriteBytes(target + "/keep.txt", "keep");
    const auto unpack = [&]() -> std::string {
        TZipper z;
        z.SetFilename(archive);
        z.SetIsJclCompression(true);
        try {
            z.Extract(target);
        } catch (const TZipperError& e) {
            return e.what();
        }
        return {};
    };
    {
        const testsupport::FaultShim fill(testsupport::Fault::BeforeMkdtemp, target,
                                          [&] { disk.FillUpTo(256 << 10); });
        EXPECT_EQ(unpack(), "Error while extracting of file kit/big.bin with archive " + archive +
                                " = Write failed: нет места на диске");
        EXPECT_GT(fill.Hits(), 0) << "the disk was never filled";
    }
    EXPECT_EQ(FilesUnder(target), (std::vector<std::string>{".filler", "keep.txt"}));

    // With room again the same archive goes in whole.
    fs::remove(target + "/.filler");
    EXPECT_EQ(unpack(), "");
    EXPECT_EQ(ReadBytes(target + "/kit/big.bin"), noise);
    EXPECT_EQ(ReadBytes(target + "/kit/last.txt"), "last");
}

// An archive whose name is given to another file after its checks: what is
// written is the archive the checks passed.
TEST_F(ZipperFaults, AnArchiveSwappedAfterItsChecksIsNotWritten) {
    const std::string archive = root_ / "kit.tar";
    const std::string target = root_ / "target";
    testsupport::WriteArchive(archive, {FileEntry("ok.txt", "checked")}, "tar");
    testsupport::WriteArchive(root_ / "evil.tar", {FileEntry("ok.txt", "swapped"), SymlinkEntry("out", "/")}, "tar");
    fs::create_directories(target);
    TZipper z;
    z.SetFilename(archive);
    z.SetIsJclCompression(true);
    {
        const testsupport::FaultShim swap(testsupport::Fault::BeforeMkdtemp, target,
                                          [&] { fs::rename(root_ / "evil.tar", archive); });
        z.Extract(target);
        EXPECT_GT(swap.Hits(), 0) << "the swap never ran";
    }
    EXPECT_EQ(ReadBytes(target + "/ok.txt"), "checked");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/out")));
}
