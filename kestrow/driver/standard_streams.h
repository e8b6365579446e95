// Standard input and output carry bytes: a listing is the same on every platform.
#pragma once

// Call once at the top of main, before the first read or write.
void UseBinaryStandardStreams();
