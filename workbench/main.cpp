// Process entry of Ostrel.
#include "engine/FileWrite.h"
#include "workbench/App.h"

int main(int argc, char** argv) {
    // Before anything can write a file: a write past the file-size limit fails and is reported,
    // and the tables in memory stay.
    FileWrite::prepareProcess();
    return _Main(argc, argv);
}
