#pragma once
// Precompiled headers: the Qt headers nearly every unit includes.
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtSql>
#include <QtNetwork>
