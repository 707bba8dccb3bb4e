#pragma once
// MIDI import: the MIDI editor hands back a melody block, which becomes the song.

#include "ringtone/SongSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class CMelodyBlockHandle;
class QWidget;

// The outside MIDI editor; tests hand blocks through their own.
class IMidiEditor {
public:
    virtual ~IMidiEditor() = default;
    // title (CP932) in and out; null when the user produced nothing.
    virtual std::unique_ptr<CMelodyBlockHandle> Run(QWidget* owner, const std::string& path, std::string& title,
                                                    bool& saveRequest, bool& writeRequest, int mp3Tools) = 0;
};

class CMidiEditorImport : public CSongSource {
public:
    // Save dialog: parent, filter, default extension, initial name; nullopt on Cancel.
    using SaveFileFn = std::function<std::optional<std::string>(QWidget*, const std::string&, const std::string&,
                                                                const std::string&)>;

    // editor null: the MIDI editor of the audio library. Not owned.
    explicit CMidiEditorImport(QWidget* owner, IMidiEditor* editor = nullptr);

    void SetTitle(const std::string& title) { m_strTitle = title; }  // CP932
    void SetPath(const std::string& path) { m_strPath = path; }      // local file-name bytes
    void SetMp3Tools(int option) { m_nMp3Tools = option; }
    const std::string& GetTitle() const { return m_strTitle; }
    // The user asked the editor to write the melody to the phone (after Read).
    bool GetWriteRequest() const { return m_bWriteRequest; }
    void SetSaveFileFunction(SaveFileFn fn) { m_saveFile = std::move(fn); }

    CSong* Read() override;

    // Builds the song of block in a fresh state of editor, reading nothing past its end; null
    // when no track came. overflow tells that tracks or notes were left out.
    static CSong* ReadBlock(CScoreEditor& editor, std::span<const uint8_t> block, const std::string& title,
                            bool& overflow);

private:
    void SaveAsMidi(CSong& song);

    std::string m_strTitle;
    std::string m_strPath;
    bool m_bWriteRequest = false;
    int m_nMp3Tools = 0;
    QWidget* m_pOwner = nullptr;
    IMidiEditor* m_pMidiEditor = nullptr;
    SaveFileFn m_saveFile;
};
