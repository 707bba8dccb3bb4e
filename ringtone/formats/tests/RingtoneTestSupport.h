/*
 * Builds a throwaway environment for each test: a temporary tree, environment variables that point
 * into it, and a saved phone choice. SetUp has to redirect the folders before anything is saved.
 * After that a test shapes the simulated phone through the static setters, which each fill a fresh
 * configuration object and save it at once. The song helpers stand apart from the fixture and work
 * purely in memory.
 */
#pragma once
// Private configuration, data and program folders (with the built engines linked in), a
// chosen phone model and device, scripted message boxes, and song builders.

#include "ringtone/RingtonePhone.h"
#include "ringtone/ScoreEditor.h"

#include "engine/CommEngineMelody.h"
#include "engine/SimPhoneConfig.h"
#include "vxext/CommSet.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace rttest {

class PhoneFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing X characters in place, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/vxrtphoneXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        namespace fs = std::filesystem;
        fs::create_directories(m_root + "/program/Ringtone");
        // Resolves the running test binary, so the engines are found beside it whatever the
        // working directory is.
        const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
        fs::create_directory_symlink(exeDir / "engines", m_root + "/program/engines");
        // The variables are set before SetModel below saves settings, so that the save already
        // sees the private folders.
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("VX_PROGRAM_DIR", (m_root + "/program").c_str(), 1);
        CPhoneInfoBase::SetProfileProgram("RingtoneTest");
        CPhoneBase::EnableSound(false);
        SetModel(kModel, CE_DEVICE_CABLE);
    }
    void TearDown() override {
        unsetenv("VX_PROGRAM_DIR");
        // remove_all deletes the engines symlink itself and does not follow it, so the built
        // engines survive.
        std::filesystem::remove_all(m_root);
    }
    // A failed ASSERT here returns only from this helper; the calling test carries on with the
    // failure recorded.
    static void SetModel(int phoneId, int device) {
        CCommSet set;
        set.SetPHONEID(phoneId);
        set.SetDeviceType(device);
        ASSERT_TRUE(set.SaveProfileSettings());
    }
    void WriteProgramFile(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return. Binary mode keeps line endings as given.
        std::ofstream(m_root + "/program/" + name, std::ios::binary) << text;
    }
    // The simulated phone's ringtone capability for a device: values from byte offsets.
    static void SetCapability(int device, std::initializer_list<std::pair<size_t, std::vector<int32_t>>> values,
                              const char* key = kKey) {
        CSimPhoneConfig cfg(key);
        for (const auto& [offset, v] : values)
            cfg.SetCapability(device, "Cm", offset, v);
        ASSERT_TRUE(cfg.Save());
    }
    static void SetFailure(const char* entry, int code) {
        CSimPhoneConfig cfg(kKey);
        cfg.SetFailure(entry, code);
        ASSERT_TRUE(cfg.Save());
    }
    static void SetMissing(const std::vector<std::string>& names) {
        CSimPhoneConfig cfg(kKey);
        cfg.SetMissing(names);
        ASSERT_TRUE(cfg.Save());
    }

    static constexpr int kModel = 15027;
    static constexpr const char* kKey = "Nokia_3310";
    std::string m_root;
    // A fixture member, so it is in place before SetUp runs and lasts until after TearDown.
    CMessageBoxScript m_boxes;
};

// A song of tracks given by instrument, each with the pitches given (length: quarter).
struct TrackSpec {
    int32_t instrument;
    std::vector<int32_t> pitches;
};

inline std::unique_ptr<CSong> MakeSong(std::initializer_list<TrackSpec> tracks, const std::string& title = "",
                                       const std::string& artist = "") {
    auto song = std::make_unique<CSong>(120);
    int i = 0;
    for (const TrackSpec& t : tracks) {
        // The index i is both the insert position and the track that receives the notes, so tracks
        // keep the order of the list.
        song->InsertNewTrack(i, t.instrument, 100, {});
        for (int32_t p : t.pitches)
            song->AddNote(i, 5, p);
        ++i;
    }
    song->SetTitleArtist(title, artist);
    return song;
}

inline int NoteCount(const CSong& song) {
    int n = 0;
    for (int t = 0; t < song.GetSize(); ++t)
        n += song.GetAt(t)->GetNoteCount();
    return n;
}

} // namespace rttest
