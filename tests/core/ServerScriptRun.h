#pragma once
// Runs of scripts/server on a cluster of its own in a temporary folder, for
// the tests of the set-up: the script's answer, the server's programs, and
// the cluster's administrator on its socket.
#include "core/db/TAdoConnection.h"
#include "TestDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <unistd.h>

#include <algorithm>

namespace server_script {

struct TRun {
    int code = -1;
    QString out, err;
};

// A program of the newest PostgreSQL installed.
inline QString ServerProgram(const QString& name)
{
    QStringList dirs = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(dirs.begin(), dirs.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return dirs.isEmpty() ? name : QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(dirs.last(), name);
}

// The generator of the same build: beside the test program or one folder up.
inline QString Mkdb()
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& p : {dir + QStringLiteral("/jxc_mkdb"), dir + QStringLiteral("/../jxc_mkdb")})
        if (QFileInfo(p).isExecutable())
            return QFileInfo(p).canonicalFilePath();
    return QStringLiteral("jxc_mkdb");
}

// The script with `args` and `input` on its standard input; `wrap` runs it
// through another command (a session without a terminal, another user).
inline TRun Run(const QStringList& args, const QString& input = QString(), const QStringList& wrap = {})
{
    QProcess p;
    const QString script = QStringLiteral(JXC_SOURCE_DIR "/scripts/server");
    if (wrap.isEmpty())
        p.start(script, args);
    else
        p.start(wrap.first(), wrap.mid(1) + QStringList{script} + args);
    p.write((input + u'\n').toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(180000))
        p.kill();
    TRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A server program run as the server's system user (postgres when root);
// its exit code.
inline int AsServerUser(const QString& program, const QStringList& args)
{
    if (::geteuid() == 0)
        return QProcess::execute(QStringLiteral("runuser"),
                                 QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                             ServerProgram(program)} + args);
    return QProcess::execute(ServerProgram(program), args);
}

// SQL as the cluster's administrator on its socket; false when it fails.
inline bool AdminSql(const QString& socket, int port, const QString& sql, const QString& db = QStringLiteral("postgres"))
{
    const QString admin = ::geteuid() == 0 ? QStringLiteral("postgres") : qEnvironmentVariable("USER");
    return AsServerUser(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                 QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socket,
                                                 QStringLiteral("-p"), QString::number(port), QStringLiteral("-U"),
                                                 admin, QStringLiteral("-d"), db, QStringLiteral("-c"), sql}) == 0;
}

// The folders of a cluster of the script's own inside `dir` (which the
// server's system user reaches): its data, and the server folder; a free
// loopback port for it.
inline bool PrepareCluster(const QTemporaryDir& dir, QString& data, QString& folder, int& port)
{
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
    data = dir.path() + QStringLiteral("/data");
    folder = dir.path() + QStringLiteral("/srv");
    QTcpServer s;
    if (!dir.isValid() || !s.listen(QHostAddress::LocalHost, 0))
        return false;
    port = s.serverPort();
    return true;
}

// The settings of a login over TCP on the loopback address.
inline TConnectionParams LoginParams(int port, const QString& db, const QString& role, const QString& password)
{
    TConnectionParams p;
    p.engine = TEngine::Server;
    p.host = QStringLiteral("127.0.0.1");
    p.port = port;
    p.user = role;
    p.password = password;
    p.database = db;
    return p;
}

} // namespace server_script
