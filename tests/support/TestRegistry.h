#pragma once
// Test classes register themselves here; the shared main runs the one named
// on the command line (or all of them), so that one executable serves a
// whole subsystem folder and CTest lists each class as its own entry.
#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace testing_support {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::map<QString, TestFactory>& registry();

struct Registrar {
    Registrar(const char* name, TestFactory f) { registry()[QString::fromLatin1(name)] = std::move(f); }
};

} // namespace testing_support

#define JXC_TEST(Class)                                                                         \
    static testing_support::Registrar jxc_registrar_##Class(#Class, [] {                       \
        return std::unique_ptr<QObject>(new Class);                                             \
    });
