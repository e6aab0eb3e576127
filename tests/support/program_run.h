#pragma once

// Runs a program as a child process, the way a user would from a shell.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "temp_dir.h"

namespace facetor::testing {

/// Where the standard input of a run comes from.
enum class Stdin { DevNull, Text, Closed };

struct ProgramRun {
  std::string exe;
  std::vector<std::string> arguments;
  std::string workDir;     // the current directory of the run
  std::string captureDir;  // where the standard streams are captured (stdin.txt, stdout.txt, ...)
  Stdin input = Stdin::DevNull;
  std::string text;  // the standard input for Stdin::Text
  // A test running as root runs the program as the user nobody, to whom permissions apply.
  bool unprivileged = false;
};

struct Outcome {
  int status = -1;  // the exit status, or -1 when the process did not exit by itself
  int stoppedBy = 0;  // the signal that ended the process, or 0
  std::string out;
  std::string err;
};

/// Runs the program and waits at most a minute for it; a run that takes longer is killed and
/// fails the test. The program finds no display unless `environment` gives it one, so it speaks
/// through the console.
/// `environment` holds variables set for the run, as "NAME=value". `whileRunning`, when given,
/// is called with the process id every millisecond until the program has ended.
inline Outcome runProgram(const ProgramRun& run, const std::vector<std::string>& environment = {},
                          const std::function<void(pid_t)>& whileRunning = {}) {
  const std::string inPath =
      run.input == Stdin::Text ? run.captureDir + "/stdin.txt" : std::string("/dev/null");
  if (run.input == Stdin::Text) writeFile(inPath, run.text);
  const std::string outPath = run.captureDir + "/stdout.txt";
  const std::string errPath = run.captureDir + "/stderr.txt";
  std::vector<char*> argv;
#ifdef FACETOR_EMULATOR
  // A program built for another machine runs through the emulator, as the tests themselves do.
  static const std::vector<std::string> emulator = {FACETOR_EMULATOR};
  for (const std::string& word : emulator) argv.push_back(const_cast<char*>(word.c_str()));
#endif
  argv.push_back(const_cast<char*>(run.exe.c_str()));
  for (const std::string& argument : run.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(run.workDir.c_str()) != 0) {
      _exit(127);
    }
    if (run.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(127);
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const std::string& variable : environment) {
      std::size_t equals = variable.find('=');
      setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    if (run.input == Stdin::Closed) close(0);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome outcome;
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return outcome;
  }
  int wstatus = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (whileRunning) whileRunning(pid);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      ADD_FAILURE() << run.exe << " did not end within a minute";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(whileRunning ? 1 : 5));
  }
  if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) outcome.stoppedBy = WTERMSIG(wstatus);
  outcome.out = readFile(outPath);
  outcome.err = readFile(errPath);
  return outcome;
}

/// `text` with the seconds of every counts line of a console's completion report shown as
/// "#.## s", since they differ from run to run.
inline std::string maskSeconds(const std::string& text) {
  static const std::regex seconds("(triangles?, [0-9]+ colors?, )[0-9]+\\.[0-9][0-9] s\n");
  return std::regex_replace(text, seconds, "$1#.## s\n");
}

/// The console's completion report of a drawing, its seconds masked.
inline std::string completionReport(const std::string& input, const std::string& output,
                                    std::int64_t triangles, int colors) {
  return "facetor Conversion Completed !!\n\nfrom / to\n" + input + "    \n" + output + "\n" +
         std::to_string(triangles) + (triangles == 1 ? " triangle, " : " triangles, ") +
         std::to_string(colors) + (colors == 1 ? " color" : " colors") + ", #.## s\n";
}

/// A copy of the program in a folder of its own whose name holds a dot ("my.tools"), so the
/// settings file must be named after the executable and not cut at the folder's dot. Whatever
/// a run does, that folder must end up holding the program and its settings file only.
struct ProgramCopy : ::testing::Test {
  ProgramCopy() {
    std::filesystem::create_directory(dir.path() / "my.tools");
    std::filesystem::copy_file(FACETOR_EXE, exe);
  }

  /// The settings file beside the copy holds the default content, and nothing else was made
  /// beside the copy or named after its folder.
  void expectDefaultSettings() const {
    std::string expected;
    for (std::size_t i = 0; i < kDefaultSettingsLines; ++i) {
      expected.append(defaultSettingsLine(i)).append("\r\n");
    }
    EXPECT_EQ(readFile(dir.file("my.tools/facetor.cfg")), expected);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "my.tools")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"facetor", "facetor.cfg"}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("my.cfg")));
  }

  TempDir dir;
  const std::string exe = dir.file("my.tools/facetor");
};

}  // namespace facetor::testing
