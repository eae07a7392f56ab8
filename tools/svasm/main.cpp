/*
 * Hands the arguments after the program name to runCommandLine(), with the standard streams.
 */
#include <iostream>

#include "svasm/command_line.h"

int main(int argc, char** argv) {
  return sorven::svasm::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
