// Loading the client library by file name: a missing file or function is a
// reported error, each path is loaded once, two copies live side by side.
#include "framework/db/FbClientApi.h"
#include "tests/support/FbKits.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testsupport;
using testing::HasSubstr;

namespace {

fb::ClientLibraryError LoadError(const std::string& path) {
    try {
        fb::LoadClientLibrary(path);
    } catch (const fb::ClientLibraryError& e) {
        return e;
    }
    ADD_FAILURE() << "loaded " << path;
    return fb::ClientLibraryError(fb::ClientLibraryError::Reason::NotLoaded, "");
}

TEST(FbClientApi, MissingFileIsReportedAndCanBeRetriedLater) {
    TempDir dir;
    const std::string path = dir / "client/libfbclient.so";
    const auto error = LoadError(path);
    EXPECT_EQ(error.reason(), fb::ClientLibraryError::Reason::NotLoaded);
    EXPECT_THAT(error.what(), HasSubstr("Не удалось загрузить библиотеку " + path));

    // A failure is not remembered: once the file is there, it loads.
    CopyKit("firebird_3_client", dir.path());
    std::filesystem::rename(dir / "firebird_3_client", dir / "client");
    EXPECT_NE(fb::LoadClientLibrary(path), nullptr);
}

TEST(FbClientApi, LibraryWithoutAFunctionNamesIt) {
    const auto error = LoadError(DBC_FAKE_CLIENT_WITHOUT_FETCH);
    EXPECT_EQ(error.reason(), fb::ClientLibraryError::Reason::MissingFunction);
    EXPECT_THAT(error.what(), HasSubstr("нет функции isc_dsql_fetch"));
}

TEST(FbClientApi, EachPathLoadsOnceAndTwoCopiesStaySeparate) {
    TempDir dir;
    const std::string first = CopyKit("firebird_3_client", dir / "a") + "/libfbclient.so";
    const std::string second = CopyKit("firebird_3_client", dir / "b") + "/libfbclient.so";

    const auto a = fb::LoadClientLibrary(first);
    EXPECT_EQ(fb::LoadClientLibrary(first), a);
    const auto b = fb::LoadClientLibrary(second);
    ASSERT_NE(b, a);
    // Separate copies in memory, not one library under two names.
    EXPECT_NE(reinterpret_cast<void*>(a->attach_database), reinterpret_cast<void*>(b->attach_database));
    EXPECT_EQ(b->libraryPath, second);
}

} // namespace
