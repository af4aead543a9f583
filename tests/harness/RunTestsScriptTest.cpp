// test.sh prints what a reader needs and keeps the rest in its log: scripts/run-tests.sh on a small
// CTest project of its own (a CTestTestfile.cmake needs no build).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

namespace
{
// Each test gets a project folder under HOME, where the script runs and keeps its log.
class RunTestsScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = std::filesystem::path (std::getenv ("HOME")) / "project";
        // create_directory returns false rather than failing when the folder already exists, so a
        // second SetUp in the same home still works.
        std::filesystem::create_directory (project);
        log = (project / "test.log").string();
    }

    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before run() starts the script.
    void writeTests (const std::string& tests) { std::ofstream (project / "CTestTestfile.cmake") << tests; }

    /** Runs the script in the project; its output (standard output and error) and exit code. */
    std::pair<std::string, int> run()
    {
        // The log path goes to the script as its first argument and "-j 2" after it; the trailing
        // 2>&1 puts standard error into the pipe, so the returned output holds both streams in the
        // order they came.
        const auto command = "cd '" + project.string() + "' && bash '" VANT_SOURCE_DIR "/scripts/run-tests.sh' '" + log + "' -j 2 2>&1";
        auto* pipe = ::popen (command.c_str(), "r");
        std::string output;
        char buffer[4096];
        // Reads until fread returns 0, which happens only once the script has closed its output.
        for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), pipe)) > 0;)
            output.append (buffer, n);
        const auto status = ::pclose (pipe);
        // A script killed by a signal has no exit code; it is reported as -1.
        return { output, WIFEXITED (status) ? WEXITSTATUS (status) : -1 };
    }

    static std::string read (const std::string& path)
    {
        std::stringstream text;
        // A missing log reads as an empty string, so the find calls on it simply fail.
        text << std::ifstream (path).rdbuf();
        return text.str();
    }

    std::filesystem::path project;
    std::string log;
};

// Two tests: one that prints a line and passes, and one whose exit code 77 is marked as a skip.
// Neither counts as a failure.
const std::string passing = "add_test(Passes /bin/sh -c \"echo said by the passing test\")\n"
                            "add_test(Skips /bin/sh -c \"exit 77\")\n"
                            "set_tests_properties(Skips PROPERTIES SKIP_RETURN_CODE 77 LABELS display)\n";
}

TEST_F (RunTestsScript, AFailureShowsItsOutputAndTheSummaryAndNothingOfThePassingTests)
{
    // Fails prints 301 lines ("why it failed", then detail 0 to 299) and exits 3, so the output
    // has to be cut.
    writeTests (passing
                + "add_test(Fails /bin/sh -c \"echo why it failed; i=0; while [ $i -lt 300 ]; do echo detail $i; i=$((i+1)); done; exit 3\")\n");
    const auto [output, status] = run();

    EXPECT_NE (status, 0) << output;
    EXPECT_NE (output.find ("  failed: Fails (Failed"), std::string::npos) << output;
    EXPECT_NE (output.find ("==== Fails (Failed"), std::string::npos) << output;
    EXPECT_NE (output.find ("why it failed\ndetail 0\n"), std::string::npos) << output;

    // A long output is cut, and the log named for the rest.
    EXPECT_NE (output.find ("detail 198\n"), std::string::npos) << output;
    // Up to detail 198 the output shows 200 lines: the first line plus details 0 to 198.
    EXPECT_EQ (output.find ("detail 199\n"), std::string::npos) << output;
    EXPECT_NE (output.find (" more lines in " + log), std::string::npos) << output;

    // "out of 3" counts the skipped test too.
    EXPECT_NE (output.find ("tests passed, 1 tests failed out of 3"), std::string::npos) << output;
    EXPECT_NE (output.find ("Skips (Skipped)"), std::string::npos) << output;
    EXPECT_EQ (output.find ("Label Time Summary"), std::string::npos) << output;
    EXPECT_EQ (output.find ("Passes"), std::string::npos) << output;
    // The per-test progress lines ("Test #1: Passes ....") go only to the log, as the next check
    // shows.
    EXPECT_EQ (output.find ("...."), std::string::npos) << output;

    // The whole log is kept, and named last.
    EXPECT_NE (read (log).find ("Test #1: Passes ...."), std::string::npos);
    EXPECT_NE (read (log).find ("detail 299"), std::string::npos);
    // Searching back from size() - 2 skips the final newline and finds the one before the last
    // line.
    EXPECT_EQ (output.substr (output.rfind ('\n', output.size() - 2) + 1), "The whole log: " + log + "\n");
}

TEST_F (RunTestsScript, WhenEverythingPassesOnlyTheSummaryIsPrinted)
{
    writeTests (passing);
    const auto [output, status] = run();

    EXPECT_EQ (status, 0) << output;
    // The skipped test is not a failure, so one pass out of two still reads 100%.
    EXPECT_NE (output.find ("100% tests passed, 0 tests failed out of 2"), std::string::npos) << output;
    EXPECT_EQ (output.find ("failed:"), std::string::npos) << output;
    EXPECT_EQ (output.find ("===="), std::string::npos) << output;
    EXPECT_EQ (output.find ("Passes"), std::string::npos) << output;
    EXPECT_NE (output.find ("The whole log: " + log), std::string::npos) << output;
}
