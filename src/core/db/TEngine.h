#pragma once
// The engine an account set lives on: a file of its own (SQLite) or a
// database on a server (PostgreSQL) that several workstations share. What
// differs between them in SQL is each engine's dialect (core/db/EngineDialect.h);
// the program's settings store the engine as a number (core/Settings.h).
enum class TEngine {
    File,   // an account-set file on this computer or a shared folder
    Server, // a database on the account sets' server
};

// Every engine, in the order above.
inline constexpr TEngine kAllEngines[] = {TEngine::File, TEngine::Server};
