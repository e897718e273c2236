#pragma once
// Another program acting just before a rename, for tests/preloaded: with tests/preload preloaded
// (tests/preload/BeforeRename.h), a test's function runs just before each rename of this process.

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <cstdio>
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


// While it lives, another program renames its file `theirs` onto `target` just before the first
// rename onto that name in this process (as a program saves by renaming its own file into place).
class RenamedOntoBeforeTheRename {
public:
    RenamedOntoBeforeTheRename(const QString& theirs, const QString& target)
        : theirs_(QFile::encodeName(theirs)), target_(QFile::encodeName(target)), name_(QFileInfo(target).fileName()),
          before_([this](const QString& to) {
              if (put_ || QFileInfo(to).fileName() != name_) return;
              put_ = true;
              EXPECT_EQ(std::rename(theirs_.constData(), target_.constData()), 0);
          }) {}

    bool active() const { return before_.active(); }
    // Whether the file was renamed onto the name.
    bool put() const { return put_; }

private:
    QByteArray theirs_;
    QByteArray target_;
    QString name_;
    bool put_ = false;
    BeforeRename before_;
};
