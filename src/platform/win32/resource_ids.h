// The identifiers of the executable's resources, shared by its resource
// script and the code that loads them.
#pragma once

// The program's icon group, the first in the executable: the one the shell
// shows for the file.
#define PROGRAM_ICON 1
