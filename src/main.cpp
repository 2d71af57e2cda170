/*
 * Hands the process arguments to modFunctions::Main and returns its exit code.
 */
#include "shell/startup.h"

int main(int argc, char* argv[]) { return modFunctions::Main(argc, argv); }
