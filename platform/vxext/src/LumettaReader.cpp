/*
 * Supplies readers through a replaceable factory: Create returns what the installed factory makes,
 * or a plain CLumettaReader, whose four data calls all answer false, when none is set.
 */
#include "vxext/LumettaReader.h"

#include <utility>

namespace {
CLumettaReader::Factory& LumettaFactory()
{
    static CLumettaReader::Factory factory;
    return factory;
}
} // namespace

bool CLumettaReader::GetFolderReciveData(int, std::string&) const { return false; }
bool CLumettaReader::GetFolderSendData(int, std::string&) const { return false; }
bool CLumettaReader::GetMailReciveData(Mail&) { return false; }
bool CLumettaReader::GetMailSendData(Mail&) { return false; }

CLumettaReader::Factory CLumettaReader::SetFactory(Factory factory)
{
    // The previous factory goes back to the caller, who can install it again later.
    return std::exchange(LumettaFactory(), std::move(factory));
}

std::unique_ptr<CLumettaReader> CLumettaReader::Create()
{
    if (LumettaFactory())
        return LumettaFactory()();
    return std::make_unique<CLumettaReader>();
}
