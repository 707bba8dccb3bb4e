// Tries to take the single-instance lock <name> in <folder>: exits 0 when taken, 1 when
// refused, 2 on wrong use. With a third argument "crash" it ends at once while holding
// the lock, leaving the lock file behind as a crashed program would.
#include "ui/SingleInstance.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    static CSingleInstance instance(argv[1], argv[2]);
    if (!instance.Acquire())
        return 1;
    if (argc == 4 && std::strcmp(argv[3], "crash") == 0)
        std::_Exit(0);
    return 0;
}
