// Leaks one allocation on purpose and exits, for the leak sanitizer's suppressions: "dbus" leaks a
// message libdbus allocates (left out by library), "own" leaks from this program (must be reported).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Written and then dropped, so the block is unreachable at exit.
void* volatile kept = nullptr;

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "own") == 0) {
        kept = std::malloc(1032);
        kept = nullptr;
        return 0;
    }
    void* dbus = ::dlopen("libdbus-1.so.3", RTLD_NOW);
    if (dbus == nullptr) return 77;  // no libdbus here: nothing to show
    using NewSignal = void* (*)(const char*, const char*, const char*);
    auto newSignal = reinterpret_cast<NewSignal>(::dlsym(dbus, "dbus_message_new_signal"));
    if (newSignal == nullptr) return 77;
    kept = newSignal("/org/example/Probe", "org.example.Probe", "Leaked");
    kept = nullptr;
    std::puts("leaked a libdbus message");
    return 0;
}
