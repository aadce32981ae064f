#include "base/SharedLibrary.h"

#include "base/Error.h"

#include <dlfcn.h>

namespace wf {

namespace {

QString loaderReason()
{
    const char *reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("no reason given");
}

} // namespace

SharedLibrary::SharedLibrary(const char *soname, const QString &what)
    : m_soname(QString::fromLatin1(soname)), m_what(what)
{
    // RTLD_NOW: a missing function shows here, not in the middle of a
    // transfer. RTLD_LOCAL: its names do not mix with the program's.
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw Error(QStringLiteral("Cannot load %1 (%2): %3").arg(m_what, m_soname, loaderReason()));
}

void *SharedLibrary::address(const char *name) const
{
    dlerror();
    void *found = dlsym(m_handle, name);
    if (!found)
        throw Error(QStringLiteral("Cannot use %1 (%2): it has no function %3")
                        .arg(m_what, m_soname, QString::fromLatin1(name)));
    return found;
}

} // namespace wf
