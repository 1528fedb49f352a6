// The real program answers the standard options.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string runProgram(const std::string& args, int* status)
{
    std::string output;
    FILE* pipe = popen((std::string(DAUBERY_BINARY) + " " + args + " 2>&1").c_str(), "r");
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    *status = pclose(pipe);
    return output;
}

TEST(Program, VersionAndUsage)
{
    int status = 0;
    EXPECT_EQ(runProgram("--version", &status).rfind("daubery ", 0), 0u);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    runProgram("--no-such-option", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
