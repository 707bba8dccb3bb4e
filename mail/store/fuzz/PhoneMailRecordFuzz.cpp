// Engine mail records from arbitrary field values: every record converts, and what converts
// goes back to engine records without reading outside what it was given.
#include "mailstore/MailBox.h"
#include "mailstore/MailRecord.h"
#include "mailstore/PhoneMailList.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes fields from the input in turn; texts end at a zero byte or the input's end and are
// kept in their own zero-terminated copies, as an engine would hand them over.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int32_t Int()
    {
        int32_t v = 0;
        if (m_size - m_pos >= 4) {
            std::memcpy(&v, m_data + m_pos, 4);
            m_pos += 4;
        }
        return v;
    }
    const char* Text(std::vector<std::string>& keep, bool allowNull = true)
    {
        if (allowNull && m_pos < m_size && m_data[m_pos] == 0xFE) {
            ++m_pos;
            return nullptr;
        }
        size_t end = m_pos;
        while (end < m_size && m_data[end] != 0)
            ++end;
        keep.emplace_back(reinterpret_cast<const char*>(m_data + m_pos), end - m_pos);
        m_pos = end < m_size ? end + 1 : end;
        return keep.back().c_str();
    }
    std::string Bytes(size_t n)
    {
        n = std::min(n, m_size - m_pos);
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Cursor in(data, size);
    std::vector<std::string> keep;
    keep.reserve(64);  // texts must not move
    MailPhoneRecord r{};
    r.nStatus = in.Int();
    r.pszFrom = in.Text(keep);
    r.pszTo = in.Text(keep);
    r.pszCc = in.Text(keep);
    r.pszBcc = in.Text(keep);
    r.pszSubject = in.Text(keep);
    r.pszDate = in.Text(keep);
    r.pszBody = in.Text(keep);
    // The declared count may be anything; the list holds what the input gave, and an engine's
    // count never exceeds its list.
    const int32_t declared = in.Int();
    std::vector<MailPhoneAttachment> list;
    std::vector<std::string> blobs;
    blobs.reserve(8);
    for (int i = 0; i < 8 && i < declared; ++i) {
        MailPhoneAttachment a{};
        a.pszName = in.Text(keep);
        const int32_t size = in.Int();
        blobs.push_back(in.Bytes(size > 0 ? size_t(size) : 0));
        a.nSize = size > 0 ? int32_t(blobs.back().size()) : size;
        a.pData = size == 0 ? nullptr : reinterpret_cast<const uint8_t*>(blobs.back().data());
        list.push_back(a);
    }
    r.nAttachCount = declared < 0 ? declared : int32_t(list.size());
    r.pAttach = list.empty() ? nullptr : list.data();

    CMailBox box;
    box.Add(phonemail::MakeRecord(r, phonemail::IsShortMessage(r)));
    for (bool apart : {false, true}) {
        CPhoneMailList out;
        // MakeRecord keeps no attachment above the limit, so nothing is refused.
        if (!out.Build(box, apart) || out.GetCount() != 1)
            __builtin_trap();
        const MailPhoneRecord& w = out.GetAt(0);
        if (w.nAttachCount != int32_t(box.GetAt(0)->m_mail.GetAttachments().size()))
            __builtin_trap();
        out.MarkWritten(box, apart);
    }
    return 0;
}
