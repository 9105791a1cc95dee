#include "pgserver.h"
#include "testhome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// A run on the database server without a test server skips every test, saying why.
class ServerCheck : public ::testing::Environment {
  public:
    void SetUp() override {
        if (zk::test::onServer() && !zk::test::pgServerFromEnv()) GTEST_SKIP() << zk::test::kNoPgServer;
    }
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ServerCheck);
    return RUN_ALL_TESTS();
}
