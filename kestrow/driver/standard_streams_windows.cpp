// A Windows C library opens the standard streams in text mode: it would write each line
// feed as CR LF and stop reading at a Ctrl-Z byte.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "standard_streams.h"

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
