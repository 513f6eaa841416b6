/*
 * Hands the arguments, without the program's own name, to RunTool and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/ks5x/tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = ks5x_tool::RunTool(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
