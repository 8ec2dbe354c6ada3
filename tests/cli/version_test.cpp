// --version: both programs print the product and version the About box shows, without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
        const auto [out, status] =
            RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + program + " --version");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, "Varnel " VARNEL_VERSION "\n");
    }
}

#ifdef VARNEL_PROGRAM
// A session's log-out (SIGTERM) ends the window through its ordinary shut-down: the program exits
// with 128 + 15 of its own accord instead of being killed by the signal.
TEST(Signals, TheWindowShutsDownInOrderOnSigterm) {
    char pattern[] = "/tmp/varnel-signal-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    const std::string xdg = "XDG_CONFIG_HOME=" + home, homeVar = "HOME=" + home;
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", xdg, homeVar, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = VARNEL_PROGRAM;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()), 0);
    // The window is up once it has written its settings file.
    const std::filesystem::path ini = home + "/Malvo/Varnel.ini";
    for (int i = 0; i < 200 && !std::filesystem::exists(ini); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    }
    std::filesystem::remove_all(home);
}
#endif

}  // namespace
