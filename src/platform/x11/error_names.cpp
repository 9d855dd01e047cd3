#include "error_names.h"

#include "messages.h"

namespace {

struct KnownError {
    const char* name;
    const char* description;
};

}  // namespace

std::string DescribedError(const std::string& xlibText, int major, int minor)
{
    // The core protocol's errors, described as Xlib describes them in
    // English, and GLX's, which Xlib only names. Translated on the first
    // error, when the messages' language is known.
    static const KnownError known[] = {
        {"BadRequest", Tr("invalid request code or no such operation")},
        {"BadValue", Tr("integer parameter out of range for operation")},
        {"BadWindow", Tr("invalid Window parameter")},
        {"BadPixmap", Tr("invalid Pixmap parameter")},
        {"BadAtom", Tr("invalid Atom parameter")},
        {"BadCursor", Tr("invalid Cursor parameter")},
        {"BadFont", Tr("invalid Font parameter")},
        {"BadMatch", Tr("invalid parameter attributes")},
        {"BadDrawable", Tr("invalid Pixmap or Window parameter")},
        {"BadAccess", Tr("attempt to access private resource denied")},
        {"BadAlloc", Tr("insufficient resources for operation")},
        {"BadColor", Tr("invalid Colormap parameter")},
        {"BadGC", Tr("invalid GC parameter")},
        {"BadIDChoice", Tr("invalid resource ID chosen for this connection")},
        {"BadName", Tr("named color or font does not exist")},
        {"BadLength", Tr("poly request too large or internal Xlib length error")},
        {"BadImplementation", Tr("server does not implement operation")},
        {"GLXBadContext", Tr("invalid GLX context")},
        {"GLXBadContextState", Tr("invalid GLX context state")},
        {"GLXBadDrawable", Tr("invalid GLX drawable")},
        {"GLXBadPixmap", Tr("invalid GLX pixmap")},
        {"GLXBadContextTag", Tr("invalid GLX context tag")},
        {"GLXBadCurrentWindow", Tr("the current window is not valid")},
        {"GLXBadRenderRequest", Tr("invalid GLX rendering request")},
        {"GLXBadLargeRequest", Tr("invalid large GLX rendering request")},
        {"GLXUnsupportedPrivateRequest", Tr("unsupported GLX private request")},
        {"GLXBadFBConfig", Tr("invalid GLX framebuffer configuration")},
        {"GLXBadPbuffer", Tr("invalid GLX pixel buffer")},
        {"GLXBadCurrentDrawable", Tr("the current drawable is not valid")},
        {"GLXBadWindow", Tr("invalid GLX window")},
        {"GLXBadProfileARB", Tr("unsupported OpenGL profile")},
    };
    // Xlib's text starts with the name; what follows it is English.
    const std::string name = xlibText.substr(0, xlibText.find(' '));
    for (const KnownError& error : known)
        if (name == error.name)
            // Translators: an X error: its name (BadValue), its description,
            // and the request that failed, by its major and minor opcodes.
            return Formatted(Tr("%s (%s; request %d.%d)"), name.c_str(), error.description, major, minor);
    // Translators: an X error the program has no description of: its name
    // and the request that failed, by its major and minor opcodes.
    return Formatted(Tr("%s (request %d.%d)"), name.c_str(), major, minor);
}
