/*
 * Picks the engine's dialect from two objects built together on first call.
 */
#include "core/db/EngineDialect.h"

#include "core/db/FileDialect.h"
#include "core/db/ServerDialect.h"

const TEngineDialect& DialectOf(TEngine engine)
{
    static const FileDialect file;
    static const ServerDialect server;
    switch (engine) {
    case TEngine::File:
        return file;
    case TEngine::Server:
        return server;
    }
    // A value without a case above gets the file dialect.
    return file;
}
