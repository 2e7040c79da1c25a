#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "host/machine.h"

int main(int argc, char** argv) {
  std::vector<char*> args;
  std::string error;
  if (!host::StartMachine(argc, argv, args, error)) {
    std::fprintf(stderr, "salvage: %s\n", error.c_str());
    return 2;
  }
  const int count = int(args.size());
  args.push_back(nullptr);
  return host::EndMachine(ProgramMain(count, args.data()));
}
