/*
 * The entry point, whose returned status becomes the exit status of the process.
 */
#include "kestrow16.h"

int main(int argc, char* argv[]) {
    return Kestrow16Main(argc, argv);
}
