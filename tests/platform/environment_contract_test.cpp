// The environment a back-end sets is seen by this process and by the
// processes it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child_process.h"
#include "platform/environment.h"

namespace {

namespace platform = logmgr::platform;

TEST(EnvironmentContract, VariableSeenHereAndByAChild) {
    const char kName[] = "LOGMGR_PLATFORM_CONTRACT";
    for (const std::string value : {"first", "second value"}) {
        SCOPED_TRACE("value '" + value + "'");
        ASSERT_TRUE(platform::setEnvironmentVariable(kName, value));
        const char* seen = std::getenv(kName);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(std::string(seen), value);
        EXPECT_TRUE(platformtest::childSeesVariable(kName, value));
    }
}

}  // namespace
