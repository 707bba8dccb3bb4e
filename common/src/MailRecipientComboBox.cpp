/*
 * Loads and saves the history list in one fixed profile, kProfileName, and section, kSection.
 */
#include "common/MailRecipientComboBox.h"

#include "core/Profile.h"

void CMailRecipientComboBox::LoadHistory() { LoadHistory(CProfile(kProfileName), kSection); }

bool CMailRecipientComboBox::SaveHistory() const
{
    CProfile profile(kProfileName);
    return SaveHistory(profile, kSection);
}
