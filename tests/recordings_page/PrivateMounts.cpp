// The read-only volumes of these tests are bind mounts. Made in the machine's mount namespace they
// would reach every other test process, whose mount watchers would see a volume change and dismiss
// their dialogs; so this process takes a private namespace before it starts any thread. Where that
// is not allowed, the mounts fail too and the tests fall back to file permissions.

#include <sched.h>
#include <sys/mount.h>

namespace
{
[[maybe_unused]] const bool privateMountNamespace = []
{
    return ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();
}
