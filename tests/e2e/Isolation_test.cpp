// The end-to-end tests rely on running alone: a pid namespace of their own and
// a network namespace where only loopback exists, so a server they start on
// 3050 would disturb nobody and nothing outside is reachable.
#include "tests/support/FbKits.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(Isolation, EndToEndTestsRunInTheirOwnNamespaces) {
    EXPECT_LE(::getpid(), 3) << "not in a pid namespace of its own";
    EXPECT_FALSE(testsupport::PortListening(22));
    const int port = testsupport::FreeTcpPort();
    EXPECT_GT(port, 0);
}
