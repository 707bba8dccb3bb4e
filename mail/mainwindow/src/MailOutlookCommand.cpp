// The main window's Outlook export command: the selected mails into the Outlook store.
#include "mailwindow/MailMainDlg.h"

#include "core/StringTable.h"
#include "mailstore/MailBox.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailRecord.h"
#include "mailtools/OutlookExporter.h"
#include "ui/MessageBox.h"

#include <cstdio>

namespace {
constexpr unsigned kIdsOutlookExported = 15096;
} // namespace

void mailwindow::AddOutlookCommandStrings(CStringTable& t)
{
    t.Add(kIdsOutlookExported, "%d mail(s) exported to Outlook.");
}

void CMailMainDlg::OnExportOutlook()
{
    if (!m_pCurList)
        return;
    // The exporter gets copies of the selected mails in row order; the list keeps its own.
    CMailBox box;
    for (int row : m_pCurList->GetSelectedItems())
        box.Add(std::make_unique<CMailRecord>(*m_pCurList->GetRecord(row)));
    bool cancelled = false;
    const int count = COutlookExporter().ExportMails(box, &cancelled, this);
    box.RemoveAll();
    if (cancelled)
        return;
    const std::string& format = LoadStringId(kIdsOutlookExported);
    const size_t at = format.find("%d");
    const std::string text =
        at == std::string::npos ? format : format.substr(0, at) + std::to_string(count) + format.substr(at + 2);
    VxMessageBox(text, MB_OK, this);
}
