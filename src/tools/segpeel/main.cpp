/*
 * Hands the arguments after the program name to RunSegpeel as one tail; an argc of zero gives no
 * arguments.
 */
#include <iostream>
#include <span>

#include "tools/common/command_line.h"
#include "tools/segpeel/segpeel.h"

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argc > 0 ? argv + 1 : argv,
                                               static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  return segpeel::RunSegpeel(tools::ReadCommandTail(arguments), std::cout);
}
