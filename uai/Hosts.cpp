/*
 * Gathers the four origins fixed at compile time into one object, built on first use.
 */
#include "uai/Hosts.h"

namespace uai {

const Hosts &BuildHosts()
{
    static const Hosts hosts{VESK_API_HOST, VESK_SITE_HOST, VESK_DEV_API_HOST, VESK_DEV_SITE_HOST};
    return hosts;
}

} // namespace uai
