#pragma once
// Shared pieces of the fuzz targets: a property check that stops the run
// like a crash, and a scratch folder for targets that read files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// A broken property is a finding: print it and abort, so that libFuzzer
// keeps the input as a crash.
#define FUZZ_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s) at %s:%d\n", (what), #cond, __FILE__, \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// A folder of this process below $TMPDIR (or /tmp), removed at exit.
class FuzzScratch {
public:
    FuzzScratch()
    {
        QByteArray base = qgetenv("TMPDIR");
        if (base.isEmpty())
            base = "/tmp";
        QByteArray tmpl = base + "/jxc-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir_ = QString::fromLocal8Bit(tmpl);
    }
    ~FuzzScratch() { QDir(dir_).removeRecursively(); }
    const QString& dir() const { return dir_; }

    // Writes the bytes as the file `name` in the folder; returns its path.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir_ + u'/' + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::abort();
        }
        return path;
    }

private:
    QString dir_;
};
