// The names and port kind the BRNWUCAM build of the driver must show.
#include "CableFixture.h"

const std::u16string kNamePrefix = u"\\Device\\brnwucam";
const UCHAR kPortKind = 0x02;
