#pragma once

#include <QString>

namespace wf {

// A system library opened when a command first needs it rather than when the
// program starts: libcurl and libcrypto bring some thirty libraries with them,
// which the window's start would otherwise wait for. The library stays loaded
// until the program ends.
class SharedLibrary
{
public:
    // Opens the library by its versioned name ("libcurl.so.4"), from the
    // places the system's loader looks in. Throws wf::Error naming `what`
    // ("the network library") and the loader's reason when it cannot.
    SharedLibrary(const char *soname, const QString &what);

    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // The function `name` of the library, as a pointer of type F. Throws
    // wf::Error when the library has no such function (an older version).
    template<typename F>
    F function(const char *name) const
    {
        return reinterpret_cast<F>(address(name));
    }

private:
    void *address(const char *name) const;

    void *m_handle = nullptr;
    QString m_soname;
    QString m_what;
};

} // namespace wf
