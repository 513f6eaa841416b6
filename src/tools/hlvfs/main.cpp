/*
 * Hands the arguments after the program name to RunTool and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/hlvfs/tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = hlvfs::tool::RunTool(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
