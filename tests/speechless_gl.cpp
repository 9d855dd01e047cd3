// Preloaded into the program: a GL that names no version and fails every
// frame with GL_INVALID_OPERATION; it draws as before.

#include <GL/gl.h>

// Takes the place of the GL's own: no version, and nothing else named.
const GLubyte* glGetString(GLenum /*name*/) { return nullptr; }

// Takes the place of the GL's own: each frame has failed.
GLenum glGetError() { return GL_INVALID_OPERATION; }
