#pragma once
// Pictures of forms for looking at them: saved only when JXC_GRAB_DIR names
// a folder.
#include <QDir>
#include <QString>
#include <QWidget>

namespace testing_support {

inline void GrabIfAsked(QWidget& w, const QString& fileName)
{
    const QString dir = qEnvironmentVariable("JXC_GRAB_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(fileName));
}

} // namespace testing_support
