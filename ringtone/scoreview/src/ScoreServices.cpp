/*
 * Gives each service class a single shared instance, built at its first use and kept until the
 * program ends.
 */
#include "ringtone/ScoreServices.h"

CAcceptAllPhone& CAcceptAllPhone::Instance()
{
    static CAcceptAllPhone phone;
    return phone;
}

CNoChordAnalysis& CNoChordAnalysis::Instance()
{
    static CNoChordAnalysis analysis;
    return analysis;
}

CSongChordAnalysis& CSongChordAnalysis::Instance()
{
    static CSongChordAnalysis analysis;
    return analysis;
}
