// Preloaded into a GL client: every block malloc gives is zeroed, and so
// is the rest of the C library's chunk beyond it, so that a read a byte
// past the end of a string finds zero, not what the heap held before.
//
// Mesa's indirect GLX reads the minor number of the GL version the server
// sends with strtol from the byte after the major number's end; from a
// server that cannot render, the version is empty, and that byte lies past
// the string. Where it happens to be a digit of 3 or more, Mesa takes the
// server for GL 1.3 or later and asks it for GL_MAX_TEXTURE_UNITS, whose
// answer is then now and again nonsense: at the context's first binding
// Mesa sets up hundreds of millions of texture units, for minutes and
// gigabytes. With the byte zero the version is 0.0, and nothing is asked.

#include <cstddef>

extern "C" {

// The C library's own calloc, which clears the whole chunk it hands out.
void* __libc_calloc(std::size_t count, std::size_t size);  // NOLINT(bugprone-reserved-identifier)

// Takes the place of the C library's malloc.
void* malloc(std::size_t size) { return __libc_calloc(1, size); }
}
