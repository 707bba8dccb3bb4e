// The names and port kind the BRNWUCAP build of the driver must show.
#include "CableFixture.h"

const std::u16string kNamePrefix = u"\\Device\\brnwucap";
const UCHAR kPortKind = 0x12;
