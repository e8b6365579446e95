// POSIX streams already pass every byte as it is.
#include "standard_streams.h"

void UseBinaryStandardStreams() {}
