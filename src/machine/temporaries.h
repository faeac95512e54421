// The temporary files of the output files being written at this moment,
// for a program that a signal ends at once (veldrix-fit): its handler
// removes them before the process exits, so that an interrupted write
// leaves only what stood before it.
//
// The output files note each temporary file's name just before they make
// it, so that a signal in the moment after the file was made still finds
// it, and forget the name again when it could not be made (another file
// stands there).  Nothing needs to be told when the file goes (renamed over
// its name, or removed after a failure): its note is taken for the next
// one once nothing stands at the name, and removing a name where nothing
// stands does nothing.
#pragma once

namespace machine {

// Notes the name of a temporary file about to be made.  A note is kept for
// each of a fixed number of temporary files standing at once (far more than
// any program here writes together); a path longer than the system's
// longest, or one more file than that number, is not noted, and would
// outlive a signal.
void note_temporary(const char* path);
// Forgets the name of a temporary file that could not be made.
void forget_temporary(const char* path);

// Removes every noted temporary file that still stands.  Safe in a signal
// handler: it takes no lock, allocates nothing and calls only unlink.
void remove_temporaries();

}  // namespace machine
