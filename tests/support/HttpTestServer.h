#pragma once
// A tiny HTTP server on a loopback port for tests of the program's HTTP
// clients: answers every request with a fixed body (or stays silent) and
// keeps what it received.
#include <QByteArray>
#include <QObject>
#include <QTcpServer>

namespace testing_support {

class HttpTestServer : public QObject {
    Q_OBJECT
public:
    explicit HttpTestServer(QObject* parent = nullptr);
    quint16 port() const { return server_.serverPort(); }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    void setReply(const QByteArray& body, int status = 200)
    {
        body_ = body;
        status_ = status;
        silent_ = false;
    }
    // Accept connections but never answer.
    void setSilent() { silent_ = true; }

    QByteArray lastRequestLine() const { return requestLine_; }
    QByteArray lastHeaders() const { return headers_; }
    QByteArray lastBody() const { return lastBody_; }
    int requests() const { return requests_; }

private:
    void onConnection();

    QTcpServer server_;
    QByteArray body_;
    int status_ = 200;
    bool silent_ = false;
    QByteArray requestLine_, headers_, lastBody_;
    int requests_ = 0;
};

} // namespace testing_support
