#pragma once

#include <string>

namespace uai {

// Origins (scheme and host, no trailing "/") of the platform's two kinds of host.
struct Hosts {
    std::string api;
    std::string site;
    std::string developmentApi;
    std::string developmentSite;

    const std::string &Api(bool development) const { return development ? developmentApi : api; }
    const std::string &Site(bool development) const { return development ? developmentSite : site; }
};

// The hosts this build was configured with.
const Hosts &BuildHosts();

} // namespace uai
