#pragma once
// Entry points of the modules the build puts beside the test program, as the programs load them.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace audiotest {

// The entry point; null, with a failure, when the module or the entry is missing.
template <class Fn>
Fn ModuleEntry(const char* module, const char* entry)
{
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / module;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    Fn fn = handle ? reinterpret_cast<Fn>(dlsym(handle, entry)) : nullptr;
    EXPECT_NE(fn, nullptr) << entry;
    return fn;
}

} // namespace audiotest
