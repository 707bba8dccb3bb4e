/*
 * The constructor writes the given track as RTTTL and lets the user edit it in a dialog; Read then
 * parses the edited text into a song.
 */
#include "ringtone/RtttlManualInput.h"

#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/Rtttl.h"
#include "ringtone/RtttlInputDlg.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <limits>

CRtttlManualInput::CRtttlManualInput(const CSong* song, int32_t track, QWidget* parent)
    : m_pSong(song), m_nTrack(track)
{
    std::string text;
    if (!CRtttlWriter(m_pSong, m_nTrack).Build(text)) {
        VxMessageBox(RingtonePhoneText(IDS_FAILED_TO_OPEN_FILE), MB_OK, parent);
        m_bOk = false;
        return;
    }
    CRtttlInputDlg dlg(parent);
    dlg.m_strText = text;
    if (dlg.DoModal() != IDOK) {
        m_bOk = false;
        return;
    }
    m_strText = dlg.m_strText;
    m_nLength = uint32_t(std::min<size_t>(m_strText.size(), std::numeric_limits<uint32_t>::max()));
    m_text.assign(m_strText.begin(), m_strText.begin() + m_nLength);
    // The terminator is not counted in m_nLength: "abc" gives length 3 and 4 stored bytes.
    m_text.push_back('\0');
}

CSong* CRtttlManualInput::Read()
{
    if (!m_bOk)
        return nullptr;
    CScoreEditor& editor = NewEditor();
    // With a null title, ReadText passes the name's bytes to the editor as they are.
    return vxrtttl::ReadText(editor, m_text.data(), m_nLength, &m_strError, nullptr, &m_strNotice);
}
