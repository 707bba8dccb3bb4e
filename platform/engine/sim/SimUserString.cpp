// User strings of the simulated phone: it holds none. Reading gives no strings; writing is
// refused, as nothing would be kept.
#include "SimPhone.h"

#include "engine/CommEngineUserString.h"

SIM_EXPORT int32_t CE_UsGetUserStrings(CE_HANDLE h, CE_UsUserStringProc proc, void*)
{
    SIM_ENTER(h, "CE_UsGetUserStrings");
    if (!proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    return 1;
}

SIM_EXPORT int32_t CE_UsSetUserStrings(CE_HANDLE h, int32_t count, const CE_UserString* strings)
{
    SIM_ENTER(h, "CE_UsSetUserStrings");
    if (count < 0 || (count > 0 && !strings))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    return count == 0 ? 1 : e->Fail(CE_ERR_IO);
}
