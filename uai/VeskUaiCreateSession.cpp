/*
 * Creates a session on the hosts from BuildHosts and writes the caller's pointer only once the
 * allocation has succeeded.
 */
#include "uai/Hosts.h"
#include "uai/VeskUaiSession.h"

#include "VeskUai/VeskUai.h"

#include <new>

extern "C" VESKUAI_EXPORT HRESULT VeskUaiCreateSession(IVeskUaiSession **session)
{
    if (session == nullptr) {
        return E_INVALIDARG;
    }
    auto *created = new (std::nothrow) uai::VeskUaiSession(uai::BuildHosts());
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    *session = created;
    return S_OK;
}
