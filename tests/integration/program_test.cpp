// The program's own options and its usage errors.

#include "tests/integration/program.h"

#include <gtest/gtest.h>

namespace {

using testing_program::runDaubery;

TEST(Program, VersionHelpAndUnknownCommands)
{
    auto version = runDaubery("--version");
    EXPECT_EQ(version.exitCode, 0);
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test.
    EXPECT_EQ(version.output.rfind("daubery ", 0), 0u);
    EXPECT_EQ(runDaubery("--help").exitCode, 0);
    auto unknown = runDaubery("paint-it-black");
    // 2 is the usage error code, as in the render tests.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("unknown command"), std::string::npos);
}

} // namespace
