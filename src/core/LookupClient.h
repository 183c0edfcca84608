#pragma once
// The dynamic-address lookup service: an HTTP POST that answers a user name
// and password with the server's address. The request is form-encoded, the
// user name travels in the query key strUserName, the password as the form
// field strUserPsw; both in the GBK code page the service speaks. The call
// keeps the interface painting and gives up after a time limit.
#include <QString>

constexpr int DefaultLookupTimeoutMs = 30000;
extern const QString LookupPathAtStart;    // "/IpMan/checkuserinfo.asp"
extern const QString LookupPathInManager;  // "/IpMan/getip.asp"

struct TLookupReply {
    bool ok = false;  // the request completed with a success status
    QString body;     // the reply, decoded from GBK
    QString error;    // the transport error when !ok
};

// Posts to "http://" + host + path. `host` is the WEBURL setting: a host
// name or address with an optional ":port", nothing else.
TLookupReply PostLookupRequest(const QString& host, const QString& path, const QString& user,
                               const QString& password, int timeoutMs = DefaultLookupTimeoutMs);

// What a reply means: the address when the reply is one, otherwise the
// message to show to the operator.
struct TLookupAnswer {
    bool valid = false;
    QString address;  // trimmed
    QString message;  // when !valid
};
TLookupAnswer InterpretLookupReply(const QString& reply);
