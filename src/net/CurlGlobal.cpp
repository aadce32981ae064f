/*
 * Ends libcurl's program-wide set-up when this object is destroyed.
 */
#include "net/CurlGlobal.h"

#include "net/CurlLibrary.h"

namespace wf {

CurlGlobal::~CurlGlobal()
{
    endCurlLibrary();
}

} // namespace wf
