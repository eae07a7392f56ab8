/*
 * Passes the arguments after the program name to run() and returns its result as the exit code.
 */
#include <iostream>

#include "svarc.h"

int main(int argc, char** argv) {
  return sorven::svarc::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
