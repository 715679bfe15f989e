// The three standard descriptors, made sure of before the program opens
// anything. A program started with standard input, output or error closed
// would otherwise be handed descriptor 0, 1 or 2 for the first file it
// opens, INDIV2.DAT say, and its own messages would be written into it.
#pragma once

namespace quillet::os {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open, for
// reading only: nothing the program opens later can take their place, a
// read there ends at once, and a write there fails as it does on a closed
// descriptor, so output that reached no reader still gives its exit status.
// Returns false when one of them could not be made (no /dev/null): the
// program must then open no file. Call it first in main, before any other
// file is opened.
bool open_standard_descriptors();

}  // namespace quillet::os
