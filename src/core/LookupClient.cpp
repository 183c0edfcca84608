/*
 * Asks the address service for an answer over HTTP and interprets the text that comes back.
 * PostLookupRequest posts the user name in the query and the password in the body, waits in a
 * local event loop and returns either a decoded body or an error text. InterpretLookupReply needs
 * no network: it turns a reply text into an address or a message to show.
 */
#include "core/LookupClient.h"

#include "core/AnsiText.h"
#include "core/Common.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

const QString LookupPathAtStart = QStringLiteral("/IpMan/checkuserinfo.asp");
const QString LookupPathInManager = QStringLiteral("/IpMan/getip.asp");

namespace {

// Escapes the GBK bytes, not the characters: "中" is D6 D0 and becomes "%D6%D0". A blank becomes
// "%20", and "&" or "=" cannot break up the form fields.
QByteArray percentEncodeGbk(const QString& s)
{
    const QByteArray bytes = EncodeGbk(s);
    QByteArray out;
    static const char hex[] = "0123456789ABCDEF";
    // The unsigned type matters: bytes from 0x80 up would be negative as signed char, and c >> 4
    // would index outside hex.
    for (unsigned char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

TLookupReply PostLookupRequest(const QString& host, const QString& path, const QString& user,
                               const QString& password, int timeoutMs)
{
    TLookupReply r;
    QUrl url(QStringLiteral("http://") + host.trimmed());
    // Accepts a host with an optional port: "host:8080" passes, "host/x" is refused for its path.
    // The check must precede setPath, which fills the path.
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() || !url.path().isEmpty()
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        r.error = QStringLiteral("地址服务的主机设置无效：") + host;
        return r;
    }
    url.setPath(path);
    // StrictMode takes the query as already encoded, so the GBK escapes stay as built.
    url.setQuery(QStringLiteral("strUserName=") + QString::fromLatin1(percentEncodeGbk(user.trimmed())),
                 QUrl::StrictMode);

    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // Redirects are not followed; a 302 ends below as "HTTP 302".
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(timeoutMs);
    const QByteArray body = "strUserPsw=" + percentEncodeGbk(password.trimmed());

    QNetworkReply* reply = nam.post(req, body);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    // The transfer timeout restarts when data moves, so this timer bounds the whole request: 5000
    // ms gives 6000 ms. abort() also emits finished, which ends the loop.
    guard.start(timeoutMs + 1000);
    // The interface keeps painting while the request runs.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Without an HTTP response the attribute is empty and reads as 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        r.error = reply->error() == QNetworkReply::OperationCanceledError
                          || reply->error() == QNetworkReply::TimeoutError
                      ? QStringLiteral("地址服务在 %1 秒内没有应答").arg(timeoutMs / 1000)
                      : reply->errorString();
    } else if (status < 200 || status >= 300) {
        r.error = QStringLiteral("HTTP %1").arg(status);
    } else {
        r.ok = true;
        r.body = DecodeUtf8OrGbk(reply->readAll());
    }
    // Deleted while nam, its parent, still exists and after the body was read.
    delete reply;
    return r;
}

TLookupAnswer InterpretLookupReply(const QString& reply)
{
    TLookupAnswer a;
    // An address is tested first; other texts must equal a known one after trimming, and the rest,
    // an empty reply included, get the general message.
    if (IsValidIP(reply)) {
        a.valid = true;
        a.address = reply.trimmed();
        return a;
    }
    const QString t = reply.trimmed();
    if (t == QStringLiteral("用户名不存在"))
        a.message = QStringLiteral("您的岚栎IP精灵用户名或密码不正确");
    else if (t == QStringLiteral("用户已停用"))
        a.message = QStringLiteral("您的岚栎IP精灵帐户已停用");
    else if (t == QStringLiteral("帐户失效"))
        a.message = QStringLiteral("您的岚栎IP精灵帐户已失效或余额不足");
    else
        a.message = QStringLiteral("返回服务器信息错误");
    return a;
}
