/*
 * Turns session data into HttpRequest values and sends nothing itself. Each builder picks a host
 * through the context, appends a fixed path and goes through Get or PostJson, except the title
 * change, which fills in its request by hand. Text that goes into a URL is percent-encoded; text
 * in a JSON body is left to the serializer. The GET requests carry no token, apart from the
 * account query.
 */
#include "uai/RequestBuilder.h"

#include "uai/JsonLookup.h"
#include "uai/PercentEncoding.h"

namespace uai {

namespace {

HttpRequest Get(std::string url)
{
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = std::move(url);
    return request;
}

// An authenticated POST with a compact JSON body (members in byte order of their names). A text
// that is not valid UTF-8 makes dump() throw, which ends the operation with E_FAIL.
HttpRequest PostJson(std::string url, const std::string &token, const Json &body)
{
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = std::move(url);
    // The token header is added even when the token is empty, so a call made while nobody is
    // logged in still produces a request.
    request.headers = {{"token", token}, {"Content-Type", "application/json"}};
    request.body = body.dump();
    return request;
}

// An explicit object serializes as {} even without members, which is the whole body of the logout
// and close requests.
Json EmptyObject()
{
    return Json::object();
}

// Folds the caller's integer to 0 or 1, so 7 and -1 are both sent as 1.
int PaySwitchValue(int32_t paySwitch)
{
    return paySwitch != 0 ? 1 : 0;
}

} // namespace

// Takes the token as an argument because login tests a new token before the session stores it;
// context.token may still be empty or belong to the previous login.
HttpRequest AccountInfoRequest(const RequestContext &context, const std::string &token)
{
    HttpRequest request = Get(context.ApiHost() + "/api/v1/account/info");
    request.headers = {{"token", token}};
    return request;
}

HttpRequest QrCodeGenerateRequest(const RequestContext &context)
{
    return Get(context.ApiHost() + "/api/v2/account/qr_code/generate");
}

// Encoded so that characters such as & or = inside the code cannot end the query value early.
HttpRequest QrCodeCheckRequest(const RequestContext &context, const std::string &qrCode)
{
    return Get(context.ApiHost() + "/api/v2/account/qr_code/check?qr_code=" + PercentEncode(qrCode));
}

HttpRequest LogoutRequest(const RequestContext &context)
{
    return PostJson(context.ApiHost() + "/api/v1/account/logout", context.token, EmptyObject());
}

// Goes to the site host, unlike the other requests here, which use the API host.
HttpRequest RtmpListRequest(const RequestContext &context, int32_t paySwitch)
{
    Json body = EmptyObject();
    body["pay_switch_status"] = PaySwitchValue(paySwitch);
    return PostJson(context.SiteHost() + "/api/v1/get_rtmplist", context.token, body);
}

HttpRequest StartLiveRequest(const RequestContext &context, const std::string &streamId, uint16_t cdnId,
                             int32_t paySwitch)
{
    Json body = EmptyObject();
    body["cdn_id"] = static_cast<uint64_t>(cdnId);
    body["pay_switch_status"] = PaySwitchValue(paySwitch);
    body["stream_id"] = streamId;
    // Fixed for every start request; callers have no way to choose it.
    body["style"] = 1;
    return PostJson(context.ApiHost() + "/api/v1/room/start_live", context.token, body);
}

HttpRequest CloseLiveRequest(const RequestContext &context)
{
    return PostJson(context.ApiHost() + "/api/v1/room/close_live", context.token, EmptyObject());
}

// The room id becomes part of the path, hence the encoding. It comes from the last successful
// login, not from the caller.
HttpRequest RoomInfoRequest(const RequestContext &context)
{
    return Get(context.ApiHost() + "/api/v1/room/" + PercentEncode(context.roomId));
}

// The title travels as a form part instead of JSON, so body stays empty and no Content-Type is set
// here.
HttpRequest ModifyRoomTitleRequest(const RequestContext &context, const std::string &title)
{
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = context.ApiHost() + "/api/v1/room/modify_room_title";
    request.headers = {{"token", context.token}};
    request.formPart = std::make_pair(std::string("title"), title);
    return request;
}

HttpRequest CategoriesRequest(const RequestContext &context)
{
    return Get(context.ApiHost() + "/api/v1/room/cate");
}

HttpRequest ChildCategoriesRequest(const RequestContext &context, const std::string &categoryId)
{
    return Get(context.ApiHost() + "/api/v1/room/cate/child?tag_id=" + PercentEncode(categoryId));
}

// The two ids differ in JSON type: cate_id is sent as a string, child_id as a number. The room is
// the one of the logged-in account.
HttpRequest ModifyCategoryRequest(const RequestContext &context, const std::string &categoryId,
                                  uint64_t childCategoryId)
{
    Json body = EmptyObject();
    body["cate_id"] = categoryId;
    body["child_id"] = childCategoryId;
    body["room_id"] = context.roomId;
    return PostJson(context.ApiHost() + "/api/v1/room/modify_cate", context.token, body);
}

HttpRequest DialectsRequest(const RequestContext &context)
{
    return Get(context.ApiHost() + "/api/v1/room/fangyan_list");
}

HttpRequest ModifyDialectRequest(const RequestContext &context, const std::string &dialect)
{
    Json body = EmptyObject();
    body["fangyan"] = dialect;
    body["room_id"] = context.roomId;
    return PostJson(context.ApiHost() + "/api/v1/room/modify_fangyan", context.token, body);
}

} // namespace uai
