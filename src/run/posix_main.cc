#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <span>
#include <string_view>

#include "run/posix_command_line.h"
#include "run/run_conversion.h"
#include "x3d/document_file.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: facetor [--ui=gui|console] [--layout=any|fixed] [--palette=aci|builtin]\n"
    "               [--scene=as-drawn|classic] [--] [DRAWING]\n"
    "Converts the 3DFACE entities of the ASCII DXF file DRAWING into an X3D scene written\n"
    "beside it under the same name with the extension .x3d (DRAWING may omit .dxf).\n"
    "Without DRAWING, the input and then the output file are asked for.\n"
    "The settings file lies beside the executable, named like it with the extension .cfg;\n"
    "it is created with default content when missing.\n"
    "\n"
    "Messages and prompts are dialogs on a desktop when standard input is not a terminal,\n"
    "and go through the terminal otherwise.\n"
    "  --ui=gui      dialogs (the terminal when no display can be opened)\n"
    "  --ui=console  the terminal: messages on standard error and output, prompts read\n"
    "                from standard input\n"
    "\n"
    "  --layout=any  read the drawing in any layout: text or binary DXF of every version,\n"
    "                entities in any order, layer colors, blocks, polyface and polygon\n"
    "                meshes (the settings file's READ_ANY_LAYOUT line does the same)\n"
    "  --layout=fixed  read only the fixed 3DFACE layout (the default)\n"
    "  --palette=aci   give colors 1 to 255 without a material in the settings file the\n"
    "                  standard index palette's color (the ACI_PALETTE line does the same)\n"
    "  --palette=builtin  the built-in and random materials (the default)\n"
    "  --scene=as-drawn  the drawing as drawn: not mirrored, centred, framed whole by the\n"
    "                  scale box and by Front, corner and Top viewpoints (the settings\n"
    "                  file's AS_DRAWN line does the same)\n"
    "  --scene=classic   the classic scene: mirrored, the box sized by the largest z\n"
    "                  (the default)\n"
    "All three are recommended for drawings from today's CAD programs; these options win over\n"
    "the settings file.\n"
    "\n"
    "  -h, --help    show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 after a completed conversion, 255 after a failure or a cancelled prompt,\n"
    "2 for an unknown option value.\n";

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

}  // namespace

int main(int argc, char** argv) {
  keepStandardStreamsOpen();
  using Action = facetor::PosixCommandLine::Action;
  facetor::PosixCommandLine command = facetor::parsePosixCommandLine(
      std::span<const char* const>(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0));
  switch (command.action) {
    case Action::Help:
      std::cout << kUsage << std::flush;
      return 0;
    case Action::Version:
      std::cout << "facetor " << FACETOR_VERSION << '\n' << std::flush;
      return 0;
    case Action::Unusable:
      std::cerr << "facetor: error: " << command.problem << "\nTry 'facetor --help'.\n"
                << std::flush;
      return 2;
    case Action::Convert:
      break;
  }

  removeUnfinishedDocumentOnStop();
  auto platform = facetor::makePosixPlatform(command.interface);
  int status = facetor::runConversion(*platform, command.drawing, command.choice);
  return status < 0 ? 255 : status;
}
