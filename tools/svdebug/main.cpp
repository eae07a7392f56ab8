// svdebug [options] GAMEDIR [-- RUNTIME-OPTIONS...]: debugs a game run (svdebug --help).

#include <cstdio>

#include "svdebug.h"

int main(int argc, char** argv) {
  return sorven::svdebug::run(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
