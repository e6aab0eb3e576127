// The console's progress line: written over on a terminal, never into a file or a pipe.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/posix_platform.h"
#include "temp_dir.h"

namespace facetor {
namespace {

// Runs `show` with standard error on `descriptor`, then puts standard error back.
template <typename Show>
void withStandardError(int descriptor, Show show) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  dup2(descriptor, STDERR_FILENO);
  show();
  dup2(saved, STDERR_FILENO);
  close(saved);
}

void showSome() {
  std::unique_ptr<Platform> platform = makePosixPlatform(Interface::Console);
  platform->showProgress("p.dxf: 45% read");
  platform->showProgress("p.dxf: writing color 1 (1 of 1)");
  platform->messageBox(IconKind::Error, "stopped", "caption");  // the line goes first
  platform->showProgress("q.dxf: 3% read");
  platform->endProgress();
  platform->endProgress();  // once gone, nothing more
}

TEST(PosixProgress, IsALineWrittenOverOnATerminal) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(side, 0);
  withStandardError(side, showSome);
  close(side);

  std::string shown;
  char block[512];
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  for (ssize_t got; (got = read(terminal, block, sizeof block)) > 0;) {
    shown.append(block, static_cast<std::size_t>(got));
  }
  close(terminal);
  EXPECT_EQ(shown,
            "\rfacetor: p.dxf: 45% read\x1b[K\rfacetor: p.dxf: writing color 1 (1 of 1)\x1b[K"
            "\r\x1b[Kfacetor: error: stopped\r\n"
            "\rfacetor: q.dxf: 3% read\x1b[K\r\x1b[K");
}

TEST(PosixProgress, IsNeverWrittenIntoAFile) {
  testing::TempDir dir;
  const std::string path = dir.file("err.txt");
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  withStandardError(file, showSome);
  close(file);
  EXPECT_EQ(testing::readFile(path), "facetor: error: stopped\n");
}

}  // namespace
}  // namespace facetor
