// Builds the databases of the program from the schema description.
//
//   jxc_mkdb stage APPDIR
//       rebuilds APPDIR/data/qvSale.MDB (the template of new account sets) and
//       creates APPDIR/data/默认账套.MDB and APPDIR/data/MultiDB.MDB when they
//       are missing; existing account sets and settings are never touched.
//   jxc_mkdb server HOST PORT USER MutilDB ACCOUNTSET...
//       creates on a PostgreSQL server the list database MutilDB (the one
//       the program opens; no other name is taken) and each account-set
//       database, skipping those that exist, and lists the account sets in
//       MutilDB. The password comes from JXC_PG_PASSWORD. scripts/server
//       sets up a whole server around it.
//   jxc_mkdb verifier ROLE
//       reads a password (one line) from standard input and prints its
//       SCRAM-SHA-256 verifier for the server role ROLE, the form in which
//       scripts/server gives a role its password: the password itself never
//       reaches the server.
//   jxc_mkdb operator-secret
//       reads an operator's password (one line) from standard input and
//       prints, one a line, the SCRAM-SHA-256 verifier of its login and the
//       stored form the server keeps in its row, both of the password as the
//       program compares it (trimmed, letter case ignored).
#include "core/db/AccountSetBuilder.h"
#include "core/db/EngineChecks.h"
#include "core/PasswordHash.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: jxc_mkdb stage APPDIR\n"
                 "       jxc_mkdb server HOST PORT USER MutilDB ACCOUNTSET...   (password in JXC_PG_PASSWORD)\n"
                 "       jxc_mkdb verifier ROLE   (password on standard input)\n"
                 "       jxc_mkdb operator-secret   (password on standard input)\n");
    return 2;
}

// One line of standard input, without its line end: a password.
QString passwordLine()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // Qt SQL needs the application object
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    try {
        if (args[1] == u"stage") {
            if (args.size() != 3)
                return usage();
            StageProgramFolder(args[2]);
            return 0;
        }
        if (args[1] == u"verifier") {
            if (args.size() != 3)
                return usage();
            std::printf("%s\n", qUtf8Printable(ServerPasswordVerifier(nullptr, args[2], passwordLine())));
            return 0;
        }
        if (args[1] == u"operator-secret") {
            if (args.size() != 2)
                return usage();
            const QString typed = passwordLine();
            if (NormalizeSecret(typed).isEmpty())
                return usage();
            std::printf("%s\n%s\n", qUtf8Printable(ServerPasswordVerifier(nullptr, QString(), NormalizeSecret(typed))),
                        qUtf8Printable(DerivedSecret(HashSecret(typed))));
            return 0;
        }
        if (args[1] == u"server") {
            if (args.size() < 7)
                return usage();
            TConnectionParams p;
            p.engine = TEngine::Server;
            p.host = args[2];
            bool ok = false;
            p.port = args[3].toInt(&ok);
            if (!ok || p.port <= 0)
                return usage();
            p.user = args[4];
            // The program reads its account-set list from MutilDB only; a
            // list under another name would never be seen.
            if (args[5] != u"MutilDB") {
                std::fprintf(stderr, "jxc_mkdb: the list database must be MutilDB (the program opens no other), not %s\n",
                             qUtf8Printable(args[5]));
                return 2;
            }
            p.password = qEnvironmentVariable("JXC_PG_PASSWORD");
            const QStringList created = SetUpServer(p, args[5], args.mid(6));
            for (const QString& db : args.mid(5))
                std::printf("%s %s\n", created.contains(db) ? "created" : "exists ", qUtf8Printable(db));
            return 0;
        }
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "jxc_mkdb: %s\n", qUtf8Printable(e.Message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jxc_mkdb: %s\n", e.what());
        return 1;
    }
    return usage();
}
