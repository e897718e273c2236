// Process entry of Ostrel.
#include "workbench/App.h"

int main(int argc, char** argv) { return _Main(argc, argv); }
