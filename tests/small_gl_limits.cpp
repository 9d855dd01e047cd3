// Preloaded into the program: the GL says it can draw into no larger a
// viewport, or texture, than SMALL_GL_VIEWPORT ("WIDTHxHEIGHT") and
// SMALL_GL_TEXTURE ("SIZE") say, where they are set; it draws as before.

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Takes the place of the GL's own query, and asks it first.
void glGetIntegerv(GLenum name, GLint* values)
{
    using Query = void (*)(GLenum, GLint*);
    static const auto real = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "glGetIntegerv"));
    real(name, values);
    int width = 0, height = 0, size = 0;
    const char* viewport = std::getenv("SMALL_GL_VIEWPORT");
    const char* texture = std::getenv("SMALL_GL_TEXTURE");
    if (name == GL_MAX_VIEWPORT_DIMS && viewport && std::sscanf(viewport, "%dx%d", &width, &height) == 2) {
        values[0] = std::min(values[0], width);
        values[1] = std::min(values[1], height);
    } else if (name == GL_MAX_TEXTURE_SIZE && texture && std::sscanf(texture, "%d", &size) == 1) {
        values[0] = std::min(values[0], size);
    }
}
