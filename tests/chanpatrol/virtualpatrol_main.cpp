// A patrol instrument on a fresh pseudo-terminal, for running chanpatrol
// without hardware. Prints the device path on one line, then answers until
// killed or until its standard input (a pipe) closes.
//
//   virtualpatrol [--unit N]

#include "serial/instrumentprogram.h"
#include "tests/chanpatrol/virtualpatrol.h"

int main(int argc, char** argv) {
    return serialtest::runInstrumentProgram<patroltest::VirtualPatrol>(argc, argv, "virtualpatrol",
                                                                       "--unit", 1);
}
