#pragma once
// Precompiled headers: the Qt headers nearly every unit includes. Guarded so
// that the same file can also be force-included into the build-time tools,
// which link only Qt Core.
#include <QtCore>
#if __has_include(<QtGui>)
#include <QtGui>
#endif
#if __has_include(<QtWidgets>)
#include <QtWidgets>
#endif
#if __has_include(<QtSql>)
#include <QtSql>
#endif
#if __has_include(<QtNetwork>)
#include <QtNetwork>
#endif
