// The identifiers of the executable's resources, shared by its resource
// script and the code that loads them.
#pragma once

// The program's icon group, the first in the executable: the one the shell
// shows for the file.
#define PROGRAM_ICON 1

// The string tables' strings, in English and in Russian: the caption of
// the program's message boxes, and its messages ("%s" where a value goes).
#define TEXT_BOX_CAPTION 1
#define TEXT_NO_GL_CONTEXT 2
#define TEXT_NO_DEVICE_CONTEXT 3
#define TEXT_NO_PIXEL_FORMATS 4
#define TEXT_PIXEL_FORMAT_NOT_SET 5
#define TEXT_NO_RENDERING_CONTEXT 6
#define TEXT_CANNOT_REGISTER_CLASS 7
#define TEXT_CANNOT_CREATE_WINDOW 8
