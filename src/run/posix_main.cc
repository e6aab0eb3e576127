#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "run/output_paths.h"
#include "run/posix_command_line.h"
#include "run/posix_help.h"
#include "run/run_conversion.h"
#include "settings/settings.h"
#include "x3d/document_file.h"

namespace {

// A standard stream that was closed when the program started would be taken by the next
// file opened, and the settings file would then be read as answers to the Open prompt or
// have messages written into it. Closed ones are put on /dev/null.
void keepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
}

// Interrupted, hung up on or asked to stop while a document is being written, the program
// removes that unfinished file and then stops as the signal would have stopped it.
extern "C" void stopWithoutDocument(int number) {
  facetor::removeDocumentInProgress();
  signal(number, SIG_DFL);
  raise(number);
}

void removeUnfinishedDocumentOnStop() {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    // A signal ignored by whoever started the program (nohup) stays ignored.
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction stop {};
    stop.sa_handler = stopWithoutDocument;
    sigemptyset(&stop.sa_mask);
    sigaction(number, &stop, nullptr);
  }
}

// A usage error: the problem, a pointer to --help, and exit status 2.
int unusable(const std::string& problem) {
  std::cerr << "facetor: error: " << problem << "\nTry 'facetor --help'.\n" << std::flush;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  keepStandardStreamsOpen();
  using Action = facetor::PosixCommandLine::Action;
  facetor::PosixCommandLine command = facetor::parsePosixCommandLine(
      std::span<const char* const>(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0));
  switch (command.action) {
    case Action::Help: {
      auto console = facetor::makePosixPlatform(facetor::Interface::Console);
      std::cout << facetor::helpText(facetor::settingsPathFor(console->executablePath()))
                << std::flush;
      return 0;
    }
    case Action::Version:
      std::cout << "facetor " << FACETOR_VERSION << '\n' << std::flush;
      return 0;
    case Action::Unusable:
      return unusable(command.problem);
    case Action::Convert:
      break;
  }
  // Every document's path is known, and checked, before anything is converted.
  const std::string_view output = command.output.value_or("");
  facetor::PlannedDocuments plan = facetor::planDocuments(command.drawings, output, true);
  if (!plan.problem.empty()) return unusable(plan.problem);

  removeUnfinishedDocumentOnStop();
  auto platform = facetor::makePosixPlatform(command.interface);
  facetor::RunRequest request{std::move(plan.drawings), std::string(output), command.choice};
  int status = facetor::runConversions(*platform, request);
  return status < 0 ? 255 : status;
}
