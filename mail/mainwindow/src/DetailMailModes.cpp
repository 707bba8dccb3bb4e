/*
 * Builds the mail that the detail window opens with, and checks its address fields before use.
 * MakeDetailMail picks the starting content by mode: blank, reply, forward, or a change-of-address
 * notice to the address book. CheckAddressField returns the string ID of the first problem it
 * finds, or 0. AddDetailModeStrings has to fill the string table before those IDs and the notice
 * texts can be looked up.
 */
#include "mailwindow/DetailMailModes.h"

#include "core/CodePage.h"
#include "core/StringTable.h"
#include "mailstore/MailRecord.h"
#include "mailtools/AddressBook.h"
#include "vxext/VxEmailUtil.h"

namespace mailwindow {

namespace {
enum : unsigned { IDS_NOTICE_BODY = 10128, IDS_NOTICE_SUBJECT = 10129 };
}

void AddDetailModeStrings(CStringTable& t)
{
    t.Add(IDS_NOTICE_BODY, "New address is\r\n(input new address here)\r\n.");
    t.Add(IDS_NOTICE_SUBJECT, "Address is changed.");
    t.Add(IDS_ADDRESS_TOO_LONG, "Address is too long.");
    t.Add(IDS_DOUBLE_BYTE_ADDRESS, "It contains double-byte characters such as Chinese characters in Recipient's address.");
    t.Add(IDS_ADDRESS_BLANK, "Recipient's address is blank.");
    t.Add(IDS_ADDRESS_INVALID, "Address is invalid.");
}

unsigned CheckAddressField(const std::string& text, bool required)
{
    const std::vector<std::string> parts = CVxEmailUtil::SplitEmailAddress(text);
    if (required && text.empty())
        return IDS_ADDRESS_BLANK;
    // Catches text that is not empty yet splits into no addresses. An optional field skips both
    // this test and the blank one.
    if (required && parts.empty())
        return IDS_ADDRESS_INVALID;
    // The limit applies to each address, not the whole field, and counts CP932 characters rather
    // than bytes. An address of exactly kMaxAddressChars is already too long.
    for (const std::string& p : parts)
        if (cp932::CharCount(p) >= size_t(kMaxAddressChars))
            return IDS_ADDRESS_TOO_LONG;
    for (unsigned char c : text)
        if (cp932::IsLeadByte(c))
            return IDS_DOUBLE_BYTE_ADDRESS;
    return 0;
}

std::unique_ptr<CMailRecord> MakeDetailMail(int mode, const CMailRecord* source, const CAddressBook& book,
                                            int windowPictSet, const CMailTime& now)
{
    auto mail = std::make_unique<CMailRecord>();
    mail->m_mail.SetDate(now);
    switch (mode) {
    case kModeNew:
        mail->m_nPictSet = windowPictSet;
        return mail;
    case kModeReply:
    case kModeForward: {
        // Reply and forward copy from the source mail, so without one the caller gets null and
        // must check for it.
        if (!source)
            return nullptr;
        const CInetMailMsg& src = source->m_mail;
        const bool reply = mode == kModeReply;
        mail->m_nPictSet = source->m_nPictSet;
        mail->m_mail.SetTo(reply ? src.GetFrom() : std::string());
        mail->m_mail.SetCc(reply ? src.GetCc() : std::string());
        mail->m_mail.SetBcc(reply ? src.GetBcc() : std::string());
        // The prefix is added even if one is present: replying to "RE:Hi" gives "RE:RE:Hi".
        mail->m_mail.SetSubject((reply ? "RE:" : "FW:") + src.GetSubject());
        mail->m_mail.SetBody(src.GetBody());
        return mail;
    }
    case kModeAddressChange: {
        std::string to;
        for (int i = 0; i < book.GetCount(); ++i)
            CVxEmailUtil::ConcatEmailAddress(to, book.GetAt(i)->GetEmail());
        mail->m_mail.SetTo(to);
        mail->m_mail.SetSubject(LoadStringId(IDS_NOTICE_SUBJECT));
        mail->m_mail.SetBody(LoadStringId(IDS_NOTICE_BODY));
        return mail;
    }
    default:
        return nullptr;
    }
}

} // namespace mailwindow
