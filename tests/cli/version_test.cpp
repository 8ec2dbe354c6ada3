// --version: both programs print the product and version the About box shows, without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Standard output of command and its exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {out, -1};
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Version, BothProgramsPrintTheAboutBoxsProductLine) {
    std::vector<std::string> programs = {VARNEL_CLI};
#ifdef VARNEL_PROGRAM
    programs.push_back(VARNEL_PROGRAM);
#endif
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const auto [out, status] = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + program + " --version");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, "Varnel " VARNEL_VERSION "\n");
    }
}

}  // namespace
