#pragma once
// A throw-away home for tests that run the simulated phone: HOME and the XDG folders inside a
// fresh /tmp folder, and a program folder (VX_PROGRAM_DIR) with the built engines linked in and,
// as the installation puts them there, the shipped phone list and the simulated phone's samples
// ("SimPhone/": capability files and sample data that stand in for a new user's own).

#include "vxtest/DataDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vxtest {

// The folder made under /tmp, its name starting with prefix.
inline std::string MakePhoneSandbox(const std::string& prefix)
{
    namespace fs = std::filesystem;
    std::string root = "/tmp/" + prefix + "XXXXXX";
    if (mkdtemp(root.data()) == nullptr)
        throw std::runtime_error("cannot make a folder under /tmp");
    fs::create_directories(root + "/program");
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    fs::create_directory_symlink(exeDir / "engines", root + "/program/engines");
    const fs::path data = fs::path(DataDir()) / "../../../data";
    fs::copy_file(data / "PhoneSpecList.ini", root + "/program/PhoneSpecList.ini");
    fs::copy(data / "SimPhone", root + "/program/SimPhone", fs::copy_options::recursive);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("VX_PROGRAM_DIR", (root + "/program").c_str(), 1);
    return root;
}

inline void RemovePhoneSandbox(const std::string& root)
{
    unsetenv("VX_PROGRAM_DIR");
    std::filesystem::remove_all(root);
}

} // namespace vxtest
