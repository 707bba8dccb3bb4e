#pragma once
// A throw-away store for the Outlook tests: $XDG_DATA_HOME and $XDG_STATE_HOME point into a
// temporary folder while the object lives; a fake exchange UI chooses given folders.

#include "calendaroutlook/OutlookSchedules.h"

#include "core/FileUtil.h"
#include "ui/MessageBox.h"
#include "vxtest/DataDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class OutlookTestStore {
public:
    OutlookTestStore() : m_home("~VxOlStore")
    {
        ::setenv("XDG_DATA_HOME", m_home.GetPath().c_str(), 1);
        ::setenv("XDG_STATE_HOME", m_home.GetPath().c_str(), 1);
        std::filesystem::create_directories(Root());
    }
    ~OutlookTestStore()
    {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_STATE_HOME");
    }
    std::string Root() const { return m_home.GetPath() + "/Velantrix/OutlookStore"; }
    // Makes store/folder with the folder-kind marker (1: calendar); returns its path.
    std::string MakeFolder(const std::string& relative, int kind = 1) const
    {
        const std::string path = Root() + "/" + relative;
        std::filesystem::create_directories(path);
        std::ofstream(path + "/.vxfolderkind") << kind << "\n";
        return path;
    }
    static void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Fixture(const std::string& name) { return ReadFile(std::string(vxtest::DataDir()) + "/data/recurrence/" + name); }
    std::string TraceText() const { return ReadFile(m_home.GetPath() + "/Velantrix/ComTraceOL.log"); }

private:
    CVxTempFolder m_home;
};

// A local time as YYYYMMDDTHHMM.
inline std::string OlStamp(const OlDateTime& t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d", t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute());
    return buf;
}

// Chooses the folders given; cancels at poll number cancelAt (1-based; 0 never).
class FakeOutlookUi : public IOutlookExchangeUi {
public:
    std::vector<std::string> folders;  // paths
    int answer = IDOK;
    int cancelAt = 0;
    int polls = 0;
    std::vector<std::string> texts;
    bool open = false;
    std::function<void(int poll)> onStep;  // runs at every poll (1-based)
    int steps = 0;

    int ChooseFolders(bool, std::vector<OL8_MAPIFolder>& chosen) override
    {
        for (const auto& f : folders)
            chosen.emplace_back(f, 2);
        return answer;
    }
    void ProgressOpen(const std::string& text) override
    {
        open = true;
        texts.push_back(text);
    }
    bool ProgressStep(const std::string& text, int, int) override
    {
        texts.push_back(text);
        if (onStep)
            onStep(++steps);
        return cancelAt == 0 || ++polls < cancelAt;
    }
    void ProgressClose() override { open = false; }
};
