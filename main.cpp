/*
 * Prints the help if asked; otherwise starts the machine, which fills in the program's arguments,
 * runs the program on them and passes its result through EndMachine to become the exit code.
 * Status 2 marks a failed start or help that could not be written.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "host/machine.h"
#include "host/options.h"

namespace {

// The program's own arguments, as its command-line reader takes them, then the host's options.
void PrintHelp() {
  std::printf(
      "usage: salvage [HOST OPTIONS] [ARGUMENTS]\n"
      "\n"
      "Arguments of the program (one leading - or / is allowed):\n"
      "  e...              English texts (any word beginning with e or E; Russian otherwise)\n"
      "  iniFILE           the configuration file FILE, tried as given, then beside the program\n"
      "  ini               no configuration file at all\n"
      "  (without ini, salvage.INI is looked for in the current folder, then beside the program)\n"
      "\n"
      "Host options:\n"
      "%s",
      host::HostOptionsHelp().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (host::HostHelpAsked(argc, argv)) {
    PrintHelp();
    // Buffered output can fail as late as the flush, so success is claimed only after it.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
  }
  std::vector<char*> args;
  std::string error;
  if (!host::StartMachine(argc, argv, args, error)) {
    std::fprintf(stderr, "salvage: %s\n", error.c_str());
    return 2;
  }
  const int count = int(args.size());
  // Added after the count is taken: the list ends in a null pointer, as argv does, without
  // counting it.
  args.push_back(nullptr);
  return host::EndMachine(ProgramMain(count, args.data()));
}
