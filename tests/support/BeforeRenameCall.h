#pragma once
// Another program acting just before a rename, for tests/preloaded: with tests/preload preloaded
// (tests/preload/BeforeRename.h), a test's function runs just before each rename of this process.

#include <QString>
#include <dlfcn.h>
#include <functional>
#include <utility>

// While it lives, `act` runs just before every rename, with the name renamed onto.
class BeforeRename {
public:
    using Call = void (*)(const char*, void*);
    explicit BeforeRename(std::function<void(const QString&)> act) : act_(std::move(act)) {
        set_ = reinterpret_cast<void (*)(Call, void*)>(dlsym(RTLD_DEFAULT, "ostrelBeforeRename"));
        if (set_) set_(&BeforeRename::call, this);
    }
    ~BeforeRename() {
        if (set_) set_(nullptr, nullptr);
    }
    BeforeRename(const BeforeRename&) = delete;
    BeforeRename& operator=(const BeforeRename&) = delete;
    bool active() const { return set_ != nullptr; }

private:
    static void call(const char* to, void* self) { static_cast<BeforeRename*>(self)->act_(QString::fromLocal8Bit(to)); }
    std::function<void(const QString&)> act_;
    void (*set_)(Call, void*) = nullptr;
};

