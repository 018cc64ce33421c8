/*
 * Declares one builder per platform operation, each a plain function from a RequestContext and the
 * call's arguments to an HttpRequest. The context is a snapshot, so a request keeps its token and
 * room id even if another thread logs in or out meanwhile.
 */
#pragma once

#include "uai/CurlRequest.h"
#include "uai/Hosts.h"

#include <cstdint>
#include <string>

namespace uai {

// What a request needs from the session, copied under its guard when the request is built.
struct RequestContext {
    // A reference, not a copy: the Hosts object must outlive the context.
    const Hosts &hosts;
    // Selects which host of each kind the two accessors below return.
    bool development = false;
    std::string token;
    // Filled together with the token at login and cleared with it at logout.
    std::string roomId;

    const std::string &ApiHost() const { return hosts.Api(development); }
    const std::string &SiteHost() const { return hosts.Site(development); }
};

HttpRequest AccountInfoRequest(const RequestContext &context, const std::string &token);
HttpRequest QrCodeGenerateRequest(const RequestContext &context);
HttpRequest QrCodeCheckRequest(const RequestContext &context, const std::string &qrCode);
HttpRequest LogoutRequest(const RequestContext &context);
HttpRequest RtmpListRequest(const RequestContext &context, int32_t paySwitch);
HttpRequest StartLiveRequest(const RequestContext &context, const std::string &streamId, uint16_t cdnId,
                             int32_t paySwitch);
HttpRequest CloseLiveRequest(const RequestContext &context);
HttpRequest RoomInfoRequest(const RequestContext &context);
HttpRequest ModifyRoomTitleRequest(const RequestContext &context, const std::string &title);
HttpRequest CategoriesRequest(const RequestContext &context);
HttpRequest ChildCategoriesRequest(const RequestContext &context, const std::string &categoryId);
HttpRequest ModifyCategoryRequest(const RequestContext &context, const std::string &categoryId,
                                  uint64_t childCategoryId);
HttpRequest DialectsRequest(const RequestContext &context);
HttpRequest ModifyDialectRequest(const RequestContext &context, const std::string &dialect);

} // namespace uai
