/*
 * Prefers a model's own file to the shipped sample; with neither present, the own path is
 * returned.
 */
#include "engine/SimSample.h"

#include "core/FileUtil.h"

std::string SimSamplePath(const std::string& relative)
{
    return vxfs::ProgramFolder() + "/SimPhone/" + relative;
}

std::string SimOwnOrSample(const std::string& own, const std::string& sample)
{
    return vxfs::FileExists(own) || !vxfs::FileExists(sample) ? own : sample;
}
